#pragma once
// Compact amounts: 1.50K, 12.34M, then doubled letters aa … zz.
#include <array>
#include <string>

namespace game {

class BigNum {
public:
    static std::string Present(double value);
    static const std::array<const char*, 31> myNum;
};

}  // namespace game
