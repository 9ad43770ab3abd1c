// The confinement of the import process: what the library may still do once it reads a file
// nobody here can vouch for. In layers, each holding without the others: namespaces where the
// kernel gives them (no network, no other processes, no mounts shared with us), Landlock with
// nothing but reading beneath the model's folder, resource limits, and a seccomp filter that
// allows only the calls a reader of files needs.
#pragma once

#include <cstddef>
#include <string>

struct Confinement {
    bool namespaces = false; // user (or none, for root), pid, network, IPC, UTS and mount
    bool pidNamespace = false;
    int landlockAbi = 0; // 0: the kernel has no Landlock
    bool seccomp = false;
};

// Confines the calling process for reading `modelPath` within `memoryLimit` bytes of address
// space. With a new PID namespace the process forks: the parent waits and passes on the
// worker's end (it never returns); the worker returns, confined. Every descriptor but 0, 1
// and 2 is closed. Under the sanitizers, whose runtime needs what the confinement takes away,
// only the limits and the namespaces apply.
// `filterOnly` leaves out the namespaces and Landlock, as on a kernel without them: the tests
// check that the filter holds on its own.
Confinement ConfineImporter(const std::string& modelPath, std::size_t memoryLimit,
                            bool filterOnly = false);

// Tries every way out of the confinement it knows and prints one line for each: "NAME denied"
// or "NAME ALLOWED". `scratch` is a folder of the caller's with a file "file" and an empty
// folder "empty" in it, which nothing may change.
int ProbeConfinement(const std::string& scratch, bool filterOnly);
