#pragma once
// Leaves the values of binary vCard properties (PHOTO, LOGO, SOUND, KEY) out of
// a contacts file's text while it is read, so that a phone export of hundreds
// of megabytes of photos crosses to the page as the few megabytes of text the
// import reads.
//
// Lines are split and joined exactly as the page's card reader does
// (web/customers/contacts/vcard.ts: cards start at any BEGIN:VCARD, a line
// starting with a blank continues the property before it unless it opens a
// known property, a quoted-printable value ending in "=" continues on the next
// line, an indented paste loses its indentation). A property is left out, with
// its continuation lines and, after a base64 value of vCard 2.1, its lines of
// base64 up to the empty line that ends them, only when the page reads the
// same contacts from the rest; otherwise it is kept as it is.

#include <cstddef>
#include <string>
#include <string_view>

namespace zelvora::app {

class VcardBinaryFilter {
public:
    // `max_text`: the most text kept. `cards`: false keeps the text whole
    // (a CSV file is read as CSV whatever it holds).
    VcardBinaryFilter(std::size_t max_text, bool cards) : max_text_(max_text), cards_(cards) {}

    // The next piece of the text (whole UTF-8 characters). False once the
    // kept text would pass `max_text`.
    bool feed(std::string_view text);
    // The end of the text; false as feed.
    bool finish();
    // The kept text.
    std::string take() { return std::move(out_); }

private:
    struct Unit {
        bool active = false;
        std::string lines;        // the lines left out so far, should they be kept after all
        bool dropped_lines = false;  // `lines` gave up: keeping them would pass the bound anyway
        std::string indent;       // the page's indentation before the unit, in the kept text
        bool base64 = false;      // a base64 value: vCard 2.1 may follow it with lines of base64
        bool block_ended = false; // the empty line after those lines was seen
    };

    void take_line(std::string_view full);
    void piece_line(std::string_view raw, std::string_view full, bool whole);
    void start_piece();
    void head_text(std::string_view text);
    void give_up();
    void open_unit(std::string_view full, std::string_view head);
    void add_to_unit(std::string_view full);
    void close_unit(std::string_view next);
    void keep_unit();
    void emit(std::string_view text);

    std::size_t max_text_;
    bool cards_;
    bool over_ = false;
    std::string out_;
    std::string partial_;  // the start of a line the next piece finishes

    // The page's reading of the current card.
    bool in_card_ = false;     // after a BEGIN:VCARD, before the END:VCARD that ends it
    bool first_line_ = true;   // the rest of the BEGIN:VCARD line
    bool given_up_ = false;    // too unusual to follow: the card is kept whole
    std::string indent_;       // indentation of the line that opened the current property
    std::string kept_indent_;  // the same in the kept text
    bool head_known_ = false;  // the current property's colon was seen
    std::string head_start_;   // its text before that, while no colon is seen
    bool quoted_ = false;      // its value is quoted-printable
    bool soft_break_ = false;  // the last line ended in a quoted-printable "="
    Unit unit_;
};

}  // namespace zelvora::app
