/*
 * Compares an argument with the equally long beginning of an option's name.
 */
#include "format/option_match.h"

bool selects_option(std::string_view argument, std::string_view option, size_t minimum_length) {
  return argument.size() >= minimum_length && argument.size() <= option.size() &&
         option.substr(0, argument.size()) == argument;
}
