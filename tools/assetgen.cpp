// quelvar-assetgen: turns a directory (the interface's build output) and the window icon into the
// embedded asset table's C++ source, its blob and the assembly that embeds the blob.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include "tools/asset_pack.h"

namespace {

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error(path + ": cannot be written");
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir, icon, blob, source, assembly;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    std::string value = argv[i + 1];
    if (flag == "--dir") dir = value;
    else if (flag == "--icon") icon = value;
    else if (flag == "--blob") blob = value;
    else if (flag == "--source") source = value;
    else if (flag == "--asm") assembly = value;
  }
  if (dir.empty() || icon.empty() || blob.empty() || source.empty() || assembly.empty()) {
    std::fprintf(stderr, "usage: quelvar-assetgen --dir DIR --icon PNG --blob OUT.bin --source OUT.cpp --asm OUT.S\n");
    return 2;
  }
  try {
    using namespace quelvar::assetgen;
    Pack pack = build_pack(read_tree(dir), decode_icon(icon));
    write_file(blob, pack.blob);
    write_file(source, table_source(pack, dir));
    write_file(assembly, blob_assembly(blob));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quelvar-assetgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
