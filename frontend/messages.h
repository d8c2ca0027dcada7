#pragma once
// The numbered texts the user sees, in the current language (UTF-8).
#include <string>

constexpr int MESSAGE_COUNT = 87;
constexpr int LANGUAGE_COUNT = 7;
constexpr int LANGUAGE_ENGLISH = 1;

// Entry n (0..86) in the current language; "" for any other n.
const char* message_text(int n);

// Entry n with its "%ls" replaced by text, or its "%d" by number. The
// inserted text is copied as it is: a "%" in it stays a "%".
std::string message_with_text(int n, const std::string& text);
std::string message_with_number(int n, int number);
