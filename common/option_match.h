// How a command-line argument selects an option, in both programs.
#pragma once

#include <cstddef>
#include <string_view>

// An argument selects an option when it has at least `minimum_length` characters and is a
// leading part of the option's name (the '-' included), compared exactly: with a minimum of 2,
// "-f", "-file" and "-filesize" select "-filesize"; "-", "-F" and "-filesizes" do not.
bool selects_option(std::string_view argument, std::string_view option, size_t minimum_length);
