// The assign table behind standin_set_assign and standin_host_path.
#pragma once

namespace standin {

// Adds the assigns of a file of lines "NAME: /host/folder"; other lines
// are passed over. The file named by QUORZA_ASSIGNS is read so at first use.
void read_assign_file(const char* file_name);

}  // namespace standin
