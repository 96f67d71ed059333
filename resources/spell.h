// A number written as a macro, spelt out as a string literal, so that a message can say a range
// with the very numbers its check uses.
#pragma once

#define TALUVEX_TEXT(value) TALUVEX_TEXT_OF(value) // the macro's number as a string literal
#define TALUVEX_TEXT_OF(value) #value
