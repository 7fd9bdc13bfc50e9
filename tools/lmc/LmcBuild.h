#pragma once
// `corvalo-tool lmc build DESC OUT`: a Gaussian classifier file from a readable description.
// The classifier is built through the kit (trained arrays through addArray, so the trend tables
// are the kit's own; user arrays through addUserArray) and written with WriteLmc.
//
// One statement per line, '#' starts a comment:
//   policy fancyGaussianScore | scoreByValue      (default scoreByValue)
//   classes NAME...                                (before any array)
//   rejection on | off                             tunable on | off
//   controller N                                   diameter CLASS VALUE
//   array CLASS THRESHOLD x,y,z x,y,z ...          a trained array: its processed samples
//   user CLASS THRESHOLD x,y,z ...                 a user array (added after the trained ones)
//   segmenter T                                    a buttonless segmenter, start band 1 ± T
//   segclass CLASS ALPHA BETA COUNT                its alpha, beta and count threshold for a class
//                                                  (default 0.2, 4.0 and no count threshold)

#include <cstdint>
#include <string>
#include <vector>

namespace corvalo::tools::lmc {

// Opens the kit for the call unless it is open. False with `error` ("line N: ...") when the description is wrong.
bool BuildLmc(const std::string& description, std::vector<uint8_t>& file, std::string& error);

}  // namespace corvalo::tools::lmc
