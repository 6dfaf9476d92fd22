// dialog_texts.h - what each progress dialog template must say, in UTF-8:
// its caption, the Cancel button, and the texts of the labels that carry no
// control id, in the order the template lists them. The POSIX window model
// and the real dialogs under Wine are checked against the same table.
#pragma once

#include <string>
#include <vector>

#include "image/progress.h"

namespace molva::test {

struct DialogTexts {
  image::DialogTemplate index;
  const char* caption;
  const char* cancel;
  int cx;  // width in dialog units
  std::vector<std::string> labels;
};

inline std::vector<DialogTexts> ExpectedDialogTexts() {
  using image::DialogTemplate;
  auto progress = [](bool jp, const char* format, const char* compression, const char* type) {
    std::vector<std::string> labels{"0",  "25",  "50",
                                    "75", "100", jp ? "処理済み状況 ....." : "The process status ..."};
    const char* names[] = {jp ? "ﾌｫｰﾏｯﾄ" : "Format", format, jp ? "圧縮" : "Compression", compression,
                           jp ? "種類" : "Type",     type};
    labels.insert(labels.end(), std::begin(names), std::end(names));
    return labels;
  };
  const auto us_jpeg = progress(false, "EXIF Image File", "JPEG Compression", "24bit Full Color");
  const auto us_tiff = progress(false, "EXIF Image File", "TIFF Uncompressed", "24bit Full Color");
  const auto jp_jpeg = progress(true, "EXIF画像ファイル", "JPEG圧縮", "24ビット フルカラー");
  const auto jp_tiff = progress(true, "EXIF画像ファイル", "TIFF非圧縮", "24ビット フルカラー");
  return {
      {DialogTemplate::kReadUs, "EXIF Image File Read Process", "Cancel", 182, us_jpeg},
      {DialogTemplate::kWriteUs, "EXIF Image FIle Write Process", "Cancel", 182, us_jpeg},
      {DialogTemplate::kReadTifUs, "EXIF Image File Read Process", "Cancel", 182, us_tiff},
      {DialogTemplate::kWriteTifUs, "EXIF Image FIle Write Process", "Cancel", 182, us_tiff},
      {DialogTemplate::kReadMmrUs, "TIFF Image File Read Process", "Cancel", 182,
       progress(false, "TIFF Image File", "MMR Compression", "MONO")},
      {DialogTemplate::kReadJp, "EXIF画像ファイル読み込み処理", "取消", 168, jp_jpeg},
      {DialogTemplate::kWriteJp, "EXIF画像ファイル書き込み処理", "取消", 168, jp_jpeg},
      {DialogTemplate::kReadTifJp, "EXIF画像ファイル読み込み処理", "取消", 168, jp_tiff},
      {DialogTemplate::kWriteTifJp, "EXIF画像ファイル書き込み処理", "取消", 168, jp_tiff},
      {DialogTemplate::kReadMmrJp, "TIFF画像ファイル読み込み処理", "取消", 168,
       progress(true, "TIFF画像ファイル", "MMR圧縮", "モノクロ")},
      {DialogTemplate::kAdjustUs,
       "Adjusting File Size",
       "Cancel",
       196,
       {"The data is adjusting to the size of Camera File.", "Adjustment number", "Wait a moment."}},
      {DialogTemplate::kAdjustJp,
       "ファイルサイズ調整中",
       "取消",
       196,
       {"カメラのファイルサイズに合うよう調整中です。", "調整回数：", "回目", "しばらくお待ちください。"}},
  };
}

inline bool IsAdjustment(image::DialogTemplate index) {
  return index == image::DialogTemplate::kAdjustUs || index == image::DialogTemplate::kAdjustJp;
}

}  // namespace molva::test
