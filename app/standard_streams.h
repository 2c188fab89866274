#pragma once
// The program's arguments and its answers on standard output and error, as the system has them:
// on Windows the arguments are the wide command line's (whatever the code page) and a console is
// written to in UTF-16; everywhere else, and into files and pipes, text is UTF-8 bytes.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// The arguments after the program's name, in UTF-8.
std::vector<std::string> ProgramArguments(int argc, char* argv[]);

// Writes the text and flushes it; whether all of it got out (a full disk, a closed pipe or a
// console that is gone say no).
bool WriteText(std::FILE* Stream, std::string_view Utf8);
