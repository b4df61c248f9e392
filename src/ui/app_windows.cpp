#include "ui/app_windows.h"

namespace sumbra::ui {

AppWindows::AppWindows(platform::DosFs& fs, const StartupEnv& env) {
  Form1 = std::make_unique<TForm1>(fs, env);
  Session& s = Form1->session();
  // The attribute dialog brings both file lists in line with the mask just read.
  Form2 = std::make_unique<TForm2>(Form1->FileListBox1, Form1->FileListBox2, s.state);
  Form1->Form2 = Form2.get();
  FormV = std::make_unique<TFormV>();
  Form1->FormV = FormV.get();
  // The script window lines up with the recent list.
  Form4 = std::make_unique<TForm4>(s, Form1->pos().x() + Form1->RecentListLeft());
  Form1->Form4 = Form4.get();
  // The results window takes its font size from the scale the main window worked out.
  Form5 = std::make_unique<TForm5>(s, env.screen);
  Form1->Form5 = Form5.get();
}

}  // namespace sumbra::ui
