// The bytes of a whole scene or model file, for the readers to go over as often as they need.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The file is mapped into memory (read into a buffer where mapping is not possible), and its
// pages are asked for a little ahead of the reader, never all at once. Anything other than a
// regular file (a directory, a device, a named pipe) cannot be opened as a scene; opening
// does not wait for a pipe's writer.
//
// A mapped file that shrinks while it is read would end the program with SIGBUS at the first
// page past its new end. While a FileBytes lives, such a fault in its mapping is caught: a
// page of zeros takes the missing page's place, the reader goes on over zeros (and fails or
// finishes), and Changed() then tells the loader that the file is not what it was.
class FileBytes {
public:
    FileBytes() = default;
    ~FileBytes();
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    enum class Result { Ok, CannotOpen, NotAFile };
    // On CannotOpen, `error` holds the system's errno.
    Result Open(const char* path, int* error = nullptr);
    std::string_view Text() const;
    // Whether the file shrank under the reader: what was read from it cannot be trusted.
    bool Changed() const;
    // Gives the bytes back once everything has been read from them, so that a large file and
    // the scene made from it are not held at the same time.
    void Close();
    // The reader has come to `offset`: the pages it left behind are given back, a few
    // megabytes at a time (a reader that goes back finds them again in the system's file
    // cache), and those a little ahead are asked for.
    void Reached(std::size_t offset);

private:
    bool ReadAll(int fd);

    void* m_map = nullptr;
    std::size_t m_size = 0;
    std::size_t m_released = 0;  // bytes from the start whose pages were given back
    std::size_t m_populated = 0; // bytes from the start asked for ahead of the reader
    int m_guard = -1;            // the guarded range's slot, while mapped
    int m_fd = -1;               // the mapped file
    std::string m_buffer;
};
