/*
 * Turns a command's options into the foreign reading's options, walks the pictures of a file
 * another tool wrote, and writes one picture's result as the fields of a JSON object.
 * ForEachPicture decodes again through the shared reader, once for each picture's array name, when
 * the file holds several and no --array was given. AppendForeignFields leaves the object open, so
 * the caller writes the closing brace and newline after it.
 */
#include "ForeignLoad.h"

#include "Commands.h"
#include "foreign/Layouts.h"
#include "foreign/SizeClues.h"
#include "Output.h"

namespace bq::cli {

// The value options are taken in the order kValueOptions lists them, and the first rejected one
// ends the scan with its reason. --native with any value option fails as a whole: "--native
// --array x" yields kNativeAlone.
ForeignOptions ForeignOptionsOf(const Arguments& args) {
  ForeignOptions o;
  o.read.native = args.Has("--native");
  bool another = false;
  for (const std::string_view option : foreign::kValueOptions) {
    const auto given = args.options.find(std::string(option));
    if (given == args.options.end()) continue;
    another = true;
    o.error = foreign::TakeReadOption(option, given->second, o.read);
    if (!o.error.empty()) return o;
  }
  if (o.read.native && another) o.error = foreign::kNativeAlone;
  return o;
}

void ForEachPicture(const foreign::ForeignResult& first, const foreign::ReadOptions& options,
                    const std::function<void(const foreign::ForeignResult&, bool several)>& visit) {
  // A named array, or a file of one picture, needs no further decode: the result already in hand
  // is visited with several false.
  if (!options.array.empty() || first.pictures.size() == 1) {
    visit(first, false);
    return;
  }
  // Each decode replaces the result, but never the list of pictures.
  const std::size_t count = first.pictures.size();
  // count is read once, before any decode runs. Each picture gets the caller's options with only
  // the array replaced, and several is true even for the last one.
  for (std::size_t i = 0; i < count; ++i) {
    foreign::ReadOptions one = options;
    one.array = first.pictures[i].description.arrayName;
    visit(Door().Reader().Decode(one), true);
  }
}

std::string_view ForeignStatus(const foreign::ForeignResult& r) {
  // An error outranks findings, so a result with both is "unreadable".
  if (!r.error.empty()) return "unreadable";
  return r.findings.empty() ? "ok" : "damaged";
}

void AppendForeignFields(Output& out, const std::string& path, const foreign::ForeignResult& r) {
  // Where --array named no picture, only the name asked for: no layout of another array.
  const foreign::Description& d = r.error.empty() || r.noneNamed ? r.description : r.pictures[r.chosen].description;
  out.Append("{\"file\":");
  AppendJsonString(out, path);
  if (!r.noneNamed) {
    out.Append(",\"layout\":\"");
    out.Append(foreign::LayoutName(d.layout));
    out.Append("\"");
  }
  out.Append(",\"array\":");
  AppendJsonString(out, d.arrayName);
  // Pixel and size fields appear only for a readable picture.
  if (r.error.empty()) {
    out.Append(",\"pixels\":");
    AppendJsonString(out, d.pixels);
    if (!d.block.empty()) {  // the colour-depth block the pixels come from
      out.Append(",\"block\":");
      AppendJsonString(out, d.block);
    }
    // The quoted value begun here stays open. sizeFrom and order each close it with their leading
    // quote and open their own, and the width field's leading quote closes the last one.
    out.Append(",\"size\":\"");
    out.Append(d.size == foreign::SizeSource::Stated  ? "stated"
               : d.size == foreign::SizeSource::Given ? "given"
                                                      : "guessed");
    if (d.sizeFrom != foreign::SizeClue::None) {
      out.Append("\",\"sizeFrom\":\"");
      out.Append(foreign::SizeClueName(d.sizeFrom));
    }
    // An order the file leaves open and the reading chose; said only then.
    if (d.orderGuessed) out.Append("\",\"order\":\"guessed");
    out.Append("\",\"width\":");
    out.AppendNumber(d.width);
    out.Append(",\"height\":");
    out.AppendNumber(d.height);
    out.Append(",\"alpha\":");
    out.Append(r.picture.hasAlpha ? "true" : "false");
  }
  out.Append(",\"report\":");
  // The report is the summary on success, otherwise the error text.
  AppendJsonString(out, r.error.empty() ? r.summary : r.error);
  out.Append(",\"status\":\"");
  out.Append(ForeignStatus(r));
  out.Append("\"");
}

}  // namespace bq::cli
