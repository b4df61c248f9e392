// How a modal message box looks and what it answers: the windows' boxes are drawn from these,
// and the test host records each question of the core in the form a window would show it.
#pragma once

namespace sumbra {

enum class BoxStyle { Confirmation, Error };
enum class BoxButtons { Ok, OkCancel, YesNoCancelAll };
enum class BoxAnswer { Ok, Cancel, Yes, No, All };

}  // namespace sumbra
