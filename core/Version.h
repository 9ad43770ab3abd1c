// The program's version resource, printed by --version of both programs.
#pragma once

// Joins adjacent literals into one text that already ends in a newline; the version stands in it
// three times, once dotted and twice with commas, and nothing keeps them in step.
inline constexpr const char* kVersionText = "VIDORAMA 1.0.0.1\n"
                                            "FileVersion: 1, 0, 0, 1\n"
                                            "ProductVersion: 1, 0, 0, 1\n"
                                            "FileDescription: VIDORAMA MFC Application\n"
                                            "InternalName: VIDORAMA\n"
                                            "OriginalFilename: VIDORAMA.EXE\n"
                                            "ProductName: VIDORAMA Application\n";
