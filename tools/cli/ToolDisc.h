#pragma once
// The disc the data tools read game files through: the drive pointed at a host folder, the
// file-system manager and the file loader, brought up once per process.

namespace corvalo::tools {

// Points the drive at `root`; the first call also brings up the file system and the file loader.
// False if they could not be made.
bool OpenToolDisc(const char* root);

}  // namespace corvalo::tools
