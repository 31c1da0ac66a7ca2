#pragma once
// What every backend keeps to know when the program may sleep: whether the
// frame last presented sent anything or took in input (then it may rest, see
// Backend::Rest), and how many input queries in a row found nothing new (then
// it is waiting for input, and the next query may sleep until some comes).

namespace tug {

// What one taking in of events brought.
struct TakenIn {
  bool any = false;    // an event was taken in
  bool input = false;  // one of them can change what the program reads or shows
};

class RestWatch {
 public:
  // Input queries in a row that find nothing new and are answered at once;
  // the one after waits for input (an event, or a release the input rules
  // hold back). A frame asks a few dozen at most (while a button is down,
  // each button and zone asks up to five), so only a loop that waits for a
  // release gets past this, and it does within a millisecond on every
  // screen. The program asks the same questions on every screen: one number
  // serves them all.
  static constexpr int kQuietQueries = 256;

  // A query took in `taken`: an event starts the quiet count again, and input
  // keeps the frame under way from resting.
  void Took(const TakenIn& taken) {
    if (taken.any) quietQueries_ = 0;
    inputThisFrame_ = inputThisFrame_ || taken.input;
  }
  // A query that took nothing in: whether it comes after kQuietQueries such
  // queries, and should wait for input instead of answering at once.
  bool QuietQueryWaits() { return ++quietQueries_ > kQuietQueries; }
  // A wait ended with something new to answer (an event, a release now
  // due): the queries after it are answered at once.
  void Woke() { quietQueries_ = 0; }

  // At each present, with whether it sends anything to the screen.
  void Presented(bool sends) {
    quietQueries_ = 0;
    inputLastFrame_ = inputThisFrame_;
    inputThisFrame_ = false;
    sentLastFrame_ = sends;
  }
  // Whether the frame last presented sent nothing and took in no input but
  // pointer motion: every frame after it would be the same until input comes.
  bool MayRest() const { return !sentLastFrame_ && !inputLastFrame_; }
  // A rest was ended by input, which the frame that follows has taken in.
  void Rested() {
    quietQueries_ = 0;
    inputThisFrame_ = true;
  }

 private:
  int quietQueries_ = 0;
  // Whether the frame under way, and the one last presented, took in input;
  // whether that one sent anything to the screen (the opening one did).
  bool inputThisFrame_ = false;
  bool inputLastFrame_ = false;
  bool sentLastFrame_ = true;
};

}  // namespace tug
