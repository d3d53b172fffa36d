#pragma once
// Text operations on GBK byte strings. Positions are 1-based byte positions, -1 when absent;
// searches never match on the second byte of a two-byte GBK character; case folding touches
// ASCII letters only. All functions are pure and thread-safe.

#include <string>
#include <string_view>
#include <vector>

namespace corvale::text {

// Position of sub at or after start (1-based), or -1. A start below 1 counts as 1. An empty sub
// gives 1 when the text from start on is not empty, else -1.
int FindText(std::string_view text, std::string_view sub, int start = 1,
             bool caseInsensitive = false);
// Position of the last occurrence of sub, or -1.
int FindLastText(std::string_view text, std::string_view sub, bool caseInsensitive = false);
bool Contains(std::string_view text, std::string_view sub, bool caseInsensitive = false);

// The text between the first startMarker and the next endMarker after it (see the .cpp for the
// exact rule when a marker is missing).
std::string TextBetween(std::string_view text, std::string_view startMarker,
                        std::string_view endMarker);

std::string Middle(std::string_view text, int start, int length);
std::string Left(std::string_view text, int count);
std::string Right(std::string_view text, int count);
// Replaces the bytes at (start, length) with with; a start below 1 counts as 1, a start past the
// end appends, and a length reaching past the end replaces the rest.
std::string ReplaceAt(std::string_view text, int start, int length, std::string_view with);
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);
std::string ToUpperAscii(std::string_view text);
std::string ToLowerAscii(std::string_view text);
// Removes every half-width blank and every GBK full-width blank (A1 A1).
std::string RemoveSpaces(std::string_view text);
// Trims half-width blanks at both ends.
std::string TrimSpaces(std::string_view text);
// Splits at every delimiter: empty text -> no pieces; a trailing delimiter adds no empty piece.
std::vector<std::string> SplitText(std::string_view text, std::string_view delimiter);

int ToInt(std::string_view text);        // C atoi: leading decimal digits, 0 for none
double ToNumber(std::string_view text);  // C atof
std::string NumberText(double value);    // shortest decimal form, no fractional part when whole

// A byte block read as text: the bytes before the first NUL.
std::string CutAtNul(std::string_view bytes);

}  // namespace corvale::text
