#pragma once
// The numbered texts the user sees, in the current language (UTF-8).
#include <string>
#include <vector>

constexpr int MESSAGE_COUNT = 88;
constexpr int LANGUAGE_COUNT = 7;
constexpr int LANGUAGE_ENGLISH = 1;

// Entry n (0..87) in the current language; "" for any other n.
const char* message_text(int n);
// Entry n in the given language (0..6; any other index reads English).
const char* message_text_in(int language, int n);

// The tables of the languages, in the index order it, en, fr, de, es, ja, zh.
extern const char* const MESSAGES_IT[MESSAGE_COUNT];
extern const char* const MESSAGES_FR[MESSAGE_COUNT];
extern const char* const MESSAGES_DE[MESSAGE_COUNT];
extern const char* const MESSAGES_ES[MESSAGE_COUNT];
extern const char* const MESSAGES_JA[MESSAGE_COUNT];
extern const char* const MESSAGES_ZH[MESSAGE_COUNT];

// The language labels of the Language menu, the same in every language.
extern const char* const LANGUAGE_LABELS[LANGUAGE_COUNT];

// The automatic choice. Linux: the system's language names in their order
// (de_DE.UTF-8, de_DE, de, C ...): the first whose first two letters are one
// of the codes and whose third character ends the name or is '.', '@' or '_'.
// Windows: the primary language of the user's interface language id.
// English when nothing matches.
int language_from_names(const std::vector<std::string>& names);
int language_from_windows_langid(unsigned langid);

// -1: automatic. Resolves the language in use; once the window exists, also
// writes the setting and rebuilds the menus.
void frontend_set_language(int index);

// Entry n with its "%ls" replaced by text, or its "%d" by number. The
// inserted text is copied as it is: a "%" in it stays a "%".
std::string message_with_text(int n, const std::string& text);
std::string message_with_number(int n, int number);
