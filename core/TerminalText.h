// Text from outside (arguments, file contents, window titles, environment) made safe to print
// on a terminal or into a log a terminal may show later.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace quillon {

// The text with every byte that could steer a terminal written as a visible escape: C0
// controls, DEL, the C1 controls, the bidirectional overrides and isolates, and bytes that
// are not well-formed UTF-8 become \xNN (each byte of the sequence), and a backslash becomes
// \\ so that an escape is never ambiguous. Printable ASCII and well-formed UTF-8 of other
// characters are kept as they are.
std::string Printable(std::string_view text);

// How much of an input a message quotes back: a typed answer, a line of a file, an argument.
inline constexpr std::size_t kEchoLimit = 80;

// The input as a message may quote it: whole when it is at most maxBytes long, else its first
// maxBytes (cut at a character boundary) and "... (N bytes)". Not yet made printable.
std::string Clipped(std::string_view input, std::size_t maxBytes = kEchoLimit);

// Writes the text and a line break to out, the text made Printable, and flushes.
void PrintLine(std::FILE* out, std::string_view text);

// Writes "program: message" and a line break to out, the message made Printable (a line
// break inside it included, so no outside text can start a line of its own). The one way a
// program writes a message that may carry outside text: a file's name or contents, an
// argument, an answer, the text of an error from the system.
void PrintMessage(std::FILE* out, std::string_view program, std::string_view message);

}  // namespace quillon
