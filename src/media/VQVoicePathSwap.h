#pragma once
// Voice clip conversions between the WAV form the recorder writes and the AMR form that is sent,
// and the naming rule between them: the converted file lies beside its source under the same
// name with its final extension swapped (".wav" <-> ".amr", any letter case in the source). Only
// the final extension changes; a name whose extension does not match, or that has nothing before
// it, gives no path. An existing file of the target name is replaced.

#include <QString>

class VQVoicePathSwap {
 public:
  // The path of the AMR beside a ".wav" file, of the WAV beside an ".amr" file; null otherwise.
  static QString amrPathFor(const QString& wavPath);
  static QString wavPathFor(const QString& amrPath);

  // Converts and returns the target's path when at least one frame was converted; null when the
  // source cannot be read, is not of its form (8000 Hz mono 16-bit WAV / AMR), the target cannot
  // be written, or there was no frame.
  static QString wavToAmr(const QString& wavPath);
  static QString amrToWav(const QString& amrPath);
};
