// The program's five windows, created in their fixed order, each completely before the
// next, and destroyed in the reverse order so the main window writes the settings last.
#pragma once

#include <memory>

#include "ui/about_box.h"
#include "ui/attr_dialog.h"
#include "ui/main_window.h"
#include "ui/results_window.h"
#include "ui/script_window.h"

namespace sumbra::ui {

struct AppWindows {
  AppWindows(platform::DosFs& fs, const StartupEnv& env);
  AppWindows(const AppWindows&) = delete;
  AppWindows& operator=(const AppWindows&) = delete;

  // Members are destroyed bottom to top: Form5 first, Form1 last.
  std::unique_ptr<TForm1> Form1;
  std::unique_ptr<TForm2> Form2;
  std::unique_ptr<TFormV> FormV;
  std::unique_ptr<TForm4> Form4;
  std::unique_ptr<TForm5> Form5;
};

}  // namespace sumbra::ui
