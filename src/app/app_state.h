#pragma once
// The shared state of the native side, made once by the set-up step.

#include <filesystem>
#include <memory>

#include "db/database.h"

namespace zelvora::app {

// Lives until the process ends: the start-up backup thread keeps using it, so
// the owner never destroys or moves it once set-up has answered.
struct AppState {
    std::filesystem::path data_dir;    // the database file and the products cache
    std::filesystem::path backup_dir;  // database backup copies
    std::unique_ptr<db::Database> db;  // the one connection, behind its mutex
    bool is_portable = false;          // folders beside the program
};

}  // namespace zelvora::app
