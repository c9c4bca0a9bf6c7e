#pragma once

#include <random>
#include <string>
#include <string_view>

namespace tracestat::testing_support {

// Random field texts built from the characters that matter to the number
// rules: digit runs across word boundaries, points, exponents, signs, blanks,
// commas, carriage returns and junk (never an x, which strtod would take
// for the start of a hexadecimal number that the time text does not have).
inline std::string randomField(std::mt19937& random) {
  static constexpr std::string_view kPieces[] = {
      "0", "7", "12345678", "999999999", "2147483648", ".", "e",  "E",
      "+", "-", " ",        "\t",        "z",          ",", "\r", "00000000000000000000"};
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> count(0, 6);
  std::string field;
  for (int i = count(random); i > 0; --i) {
    field += kPieces[piece(random)];
  }
  return field;
}

// A random number of the shape a simulation model writes, of every length
// up to 22 digits: digits, often a point and a fraction, sometimes an
// exponent, now and then leading zeros.
inline std::string randomPlainNumber(std::mt19937& random) {
  std::uniform_int_distribution<int> digitCount(0, 22);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> choice(0, 7);
  std::string number;
  const int total = digitCount(random);
  const int point = choice(random) < 6 ? std::uniform_int_distribution<int>(0, total)(random) : -1;
  const bool leadingZeros = choice(random) == 0;
  for (int i = 0; i < total; ++i) {
    if (i == point) {
      number += '.';
    }
    number += static_cast<char>('0' + (leadingZeros && i < total / 2 ? 0 : digit(random)));
  }
  if (point == total) {
    number += '.';
  }
  if (choice(random) < 2) {
    number += choice(random) < 4 ? 'e' : 'E';
    if (choice(random) < 6) {
      number += choice(random) < 5 ? '-' : '+';
    }
    number += std::to_string(std::uniform_int_distribution<int>(0, 330)(random));
  }
  return number;
}

}  // namespace tracestat::testing_support
