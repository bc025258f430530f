// How a command-line argument selects an option, in both programs.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// An argument selects an option when it has at least `minimum_length` characters and is a
// leading part of the option's name (the '-' included), compared exactly: with a minimum of 2,
// "-f", "-file" and "-filesize" select "-filesize"; "-", "-F" and "-filesizes" do not.
bool selects_option(std::string_view argument, std::string_view option, size_t minimum_length);

// One option of a command line: its name (with the '-'), the fewest characters that select it,
// and whether it takes the next argument as its value.
struct OptionSpec {
  std::string_view name;
  size_t minimum_length;
  bool takes_value;
};

// The index of the first option of `table` (tested in its order) that `argument` selects, or -1
// when it selects none: it is then a file name.
template <size_t N>
int selected_option(std::string_view argument, const OptionSpec (&table)[N]) {
  for (size_t i = 0; i < N; ++i) {
    if (selects_option(argument, table[i].name, table[i].minimum_length)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The names of the options of `table`, in its order.
template <size_t N>
std::vector<std::string_view> option_names(const OptionSpec (&table)[N]) {
  std::vector<std::string_view> names;
  for (const OptionSpec& option : table) {
    names.push_back(option.name);
  }
  return names;
}
