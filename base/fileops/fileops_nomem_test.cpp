// The local copy when not even the smallest copy buffer can be had.
#include <gtest/gtest.h>

#include <filesystem>
#include <new>

#include "fileops.h"
#include "yvtest.hpp"

namespace {
bool g_no_buffers = false;
}

// The copy takes its buffer through the non-throwing array form.
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  if (g_no_buffers && n >= 128 && n <= 16384) return nullptr;
  try {
    return ::operator new[](n);
  } catch (...) {
    return nullptr;
  }
}

TEST(FileopsNoMemory, NoBufferAnswers9AndLeavesNoFile) {
  yvtest::write_file("src", "data");
  long size = 3;
  g_no_buffers = true;
  EXPECT_EQ(YELSOPER_copia_arq_modo(0, "src", "dst", &size), YELSOPER_SEM_MEMORIA);
  g_no_buffers = false;
  EXPECT_EQ(size, 0);
  EXPECT_FALSE(std::filesystem::exists("dst"));
  EXPECT_EQ(YELSOPER_copia_arq_modo(0, "src", "dst", &size), YELSOPER_OK);
  EXPECT_EQ(size, 4);
}
