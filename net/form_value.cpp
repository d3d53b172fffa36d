/*
 * Percent-encodes the five bytes that carry meaning in a form body and copies every other byte
 * unchanged, so "a&b=c" becomes "a%26b%3Dc".
 */
#include "net/form_value.h"

namespace corvale::net {

std::string FormValue(std::string_view typed) {
    std::string value;
    // Each escaped byte adds two more, so this is only a lower bound.
    value.reserve(typed.size());
    for (char byte : typed) {
        switch (byte) {
            case '%':
                value += "%25";
                break;
            case '&':
                value += "%26";
                break;
            case '+':
                value += "%2B";
                break;
            case '=':
                value += "%3D";
                break;
            case '#':
                value += "%23";
                break;
            default:
                value += byte;
        }
    }
    return value;
}

}  // namespace corvale::net
