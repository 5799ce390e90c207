// The unit table: the files and console streams of a run. Output files are
// opened without emptying them; the first record written cuts off the old
// remainder, so a file that receives no record keeps what it held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kolvex {

// Something that receives completed records of a formatted write.
class RecordSink {
 public:
  virtual void writeRecord(std::string_view record) = 0;
  // Whole records at once, each followed by CR LF (a RecordPattern block).
  virtual void writeRecordBlock(std::string_view block);

 protected:
  ~RecordSink() = default;
};

// Base of every unit that must be completed and closed when the run ends.
class Unit {
 public:
  Unit() = default;
  Unit(const Unit &) = delete;
  Unit &operator=(const Unit &) = delete;

  int number() const { return number_; }
  const std::string &fullPath() const { return fullPath_; }
  bool isOpen() const { return open_; }

  // Called by the termination module for every unit still open. When
  // `reportFailure` is false (the run is already ending through a message or
  // an error) a failure to complete the file goes unreported; otherwise it is
  // error 38 for this unit.
  virtual void closeAtEnd(bool reportFailure) = 0;

 protected:
  ~Unit() = default;
  void registerOpen(int number, std::string fullPath);
  void unregister();
  // The run's lock on the file of `fd` (unitio::lockForRun): true when the
  // run holds it, false when the file cannot carry it; error 53 for this
  // unit when another run holds it.
  bool lockRunOn(int fd) const;

  int number_ = 0;
  std::string fullPath_;
  bool open_ = false;
};

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is not open, so
// that no file the run opens later takes the place of the console and gets
// its records or messages. Called first, before anything else is opened.
void openMissingStandardDescriptors();

// Starts the bookkeeping of a run's files afresh (the identities of the
// files opened, compared by every open): a process may run several jobs.
void beginRunFiles();

// The full path of a name relative to the current directory (the name itself
// when it is absolute). Used only for reports and the 256-character limit.
std::string fullPathOf(std::string_view name);

// A sequential output file, formatted (records end with CR LF) or
// unformatted (records framed by their length). Writes are buffered in
// whole records; a write the system refuses is run-time error 38, and the
// file is first cut back to its last complete record.
class OutputFile final : public Unit, public RecordSink {
 public:
  OutputFile() = default;
  ~OutputFile();

  // Created if absent, else opened at its start without emptying. Errors:
  // 43 (full path over 256 characters), 9 (access refused), 30 (any other
  // failure, e.g. the name is a directory, or the file is one the run has
  // already opened under another name: a link to the deck or to another job
  // file). Regular files only are compared; /dev/null may be any file.
  void open(int unitNumber, std::string_view name);

  // Takes the run's exclusive lock on this file (the listing) and keeps it
  // until the process ends, also after the file is closed. When another run
  // holds it: run-time error 53 ("file in use by another run"). Returns
  // false when the file cannot carry the lock: a listing that is no regular
  // file (/dev/null), a file system that refuses locks.
  bool lockForRun();

  // Formatted record: the characters, then CR LF.
  void writeRecord(std::string_view record) override;
  void writeRecordBlock(std::string_view block) override;
  // Unformatted record: length, data, length (4 bytes each, little-endian).
  void writeFramedRecord(std::string_view data);

  // Explicit close of a phase: buffered records reach the file; a failure is
  // error 38 for this unit.
  void close();

  void closeAtEnd(bool reportFailure) override;

  // Where an appended piece of the buffer ends, and whether it is text (its
  // records end with CR LF) or one framed record.
  struct Piece {
    std::size_t end;
    bool text;
  };

 private:
  void cutOnce();
  void append(const char *data, std::size_t size, bool text);
  // Writes a chunk of whole records at the file's end; on failure cuts the
  // file back to the last whole record of it and returns false.
  bool writeChunk(const char *data, std::size_t size, const std::vector<Piece> &pieces);
  bool flushBuffer();  // false when the system refused the write
  [[noreturn]] void failWrite();

  int fd_ = -1;
  bool waits_ = false;        // no regular file: a write may wait for a reader
  bool abandoned_ = false;    // a signal ended the run within a write
  bool cut_ = false;          // the old remainder has been cut off
  std::uint64_t written_ = 0; // bytes of whole records in the file
  std::string buffer_;
  std::vector<Piece> pieces_;  // of buffer_
};

// A sequential input file read line by line (the deck; the console input is
// the same kind of unit on standard input).
class InputFile final : public Unit {
 public:
  InputFile() = default;
  ~InputFile();

  // Existing file for reading. Errors: 43, 29 (does not exist), 9, 30 (any
  // other failure, a directory included); open reports them and ends the
  // run, tryOpen returns the number (0 when the file is open).
  void open(int unitNumber, std::string_view name);
  [[nodiscard]] int tryOpen(int unitNumber, std::string_view name);
  // Standard input as an input unit (the console).
  void openConsoleInput();

  // The run's lock on this file (the deck), as OutputFile::lockForRun.
  bool lockForRun();

  // The next line without its line feed and without a carriage return right
  // before it; a last line without a line feed counts as a line. Returns
  // false at end of file, and when the line cannot be had: readError() then
  // tells the run-time error for the caller to report, 39 when the system
  // refuses a read, 67 for a line longer than kMaxLine bytes.
  bool nextLine(std::string_view &line);
  int readError() const { return readError_; }
  bool readFailed() const { return readError_ != 0; }

  // The longest line read: 16 MiB.
  static constexpr std::size_t kMaxLine = std::size_t{16} << 20;
  // How many lines nextLine has handed out: the number of the line a read
  // last looked at, which names the line when a read fails.
  std::size_t linesRead() const { return linesRead_; }

  void close();
  void closeAtEnd(bool reportFailure) override;

 private:
  bool fill();

  int fd_ = -1;
  bool waits_ = false;  // no regular file: a read may wait for a writer
  bool eof_ = false;
  int readError_ = 0;
  std::string data_;       // bytes read but not yet handed out
  std::size_t start_ = 0;  // start of the next line in data_
  std::string line_;       // the line last handed out
  std::size_t linesRead_ = 0;
};

// Standard output as the console output unit. When it is a terminal the first
// character of every record is line control ("+" overwrites the current line,
// anything else starts a new line) and a record's line end is emitted only
// when the next record begins, before a console read, or at the end of the
// run; otherwise every record is written whole, followed by CR LF.
// On a terminal, a "+" record that the next "+" record would overprint
// within the same 1/30 s, and cover whole, is left out: the screen shows the
// same final state, and a run of many progress records is not paced by the
// terminal. Redirected or piped, every record is written. A write the system
// refuses is run-time error 38 when standard output is a regular file or a
// device other than a terminal (not while the run is already ending); on a
// terminal, a pipe or a socket the output is lost and the run goes on.
class ConsoleOutput final : public Unit, public RecordSink {
 public:
  static ConsoleOutput &instance();

  void writeRecord(std::string_view record) override;
  void writeRecordBlock(std::string_view block) override;
  // End a line that output left open (before a console read, before a
  // message on a terminal standard error, at the end of the run).
  void endPendingLine();
  void flush();
  bool isTerminal() const { return terminal_; }

  void closeAtEnd(bool reportFailure) override;

 private:
  ConsoleOutput();
  void emit(std::string_view text);
  // The buffer to standard output; false when the system refused some of it.
  bool send();
  // A refused write: error 38 on unit 6 where standard output keeps what
  // the run writes (a regular file, a device other than a terminal).
  void failWrite();

  // Shows the held "+" record, if any.
  void release();
  void show(std::string_view record);

  bool terminal_ = false;
  bool pending_ = false;  // a shown line still waits for its line end
  std::string buffer_;
  bool holding_ = false;  // a "+" record waits in held_ (terminal only)
  std::string held_;
  std::int64_t lastShown_ = 0;  // steady clock of the last record shown [ns]
};

// A fixed-length text variable as the destination of an internal write. After
// the write it holds the record from column 1, blank-padded to its length; a
// record longer than the variable is run-time error 66.
class InternalText final : public RecordSink {
 public:
  explicit InternalText(std::size_t length) : text_(length, ' ') {}
  void writeRecord(std::string_view record) override;
  const std::string &text() const { return text_; }

 private:
  std::string text_;
  bool written_ = false;
};

}  // namespace kolvex
