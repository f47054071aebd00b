/*
 * Runs the modal cursor highlight dialog built from its template. Run first loads the public
 * fields into the controls and then execs. Each colour picker writes its field when a colour is
 * chosen, and the size slider writes `size` and repaints. OK reads the shown number back into
 * `size`. paintEvent draws a preview square, made by DrawPreview from HaloBounds, at a fixed point
 * in the dialog.
 */
#include "video_settings/video_setting.h"

#include "companions/phrasebook/phrasebook.h"
#include "platform/ui/color_picker_button.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/pixels.h"
#include "resources/cursors.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>

namespace video_settings {

using namespace resources::highlight_dialog;

namespace {

// Slider range for the halo size, in pixels.
constexpr int kMinSize = 1;
constexpr int kMaxSize = 80;
constexpr int kPaletteColumns = 10;
constexpr QRgb kLightGray = 0xC0C0C0;  // the stock light grey brush

struct Caption {
    int id;
    const char* key;
};
// Captions come from the "MouseSetting" section, OK and Cancel included.
constexpr Caption kCaptions[] = {{IDC_CURSOR_LABEL, "CursorColor"}, {IDC_LEFT_LABEL, "LeftColor"}, {IDC_RIGHT_LABEL, "RightColor"},
                                 {IDC_SIZE_LABEL, "Size"},        {resources::IDC_OK, "BtnOk"},        {resources::IDC_CANCEL, "BtnCancel"}};

}  // namespace

CVideoSetting::CVideoSetting(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    // Without a template the dialog stays empty, and every control lookup below returns null,
    // which is checked.
    if (const platform::DialogTemplate* tmpl =
            resources::FindDialogTemplate(resources::IDD_CURSOR_HIGHLIGHT))
        platform::BuildDialog(*tmpl, this);
    setWindowIcon(resources::LoadIconResource(resources::IDR_MAINFRAME));
    trackbar_ = qobject_cast<QSlider*>(platform::GetDlgItem(this, IDC_SIZE_TRACKBAR));
    sizeNumber_ = qobject_cast<QLabel*>(platform::GetDlgItem(this, IDC_SIZE_NUMBER));
    if (trackbar_) connect(trackbar_, &QSlider::valueChanged, this, &CVideoSetting::OnSize);
    for (int id : {IDC_CURSOR_COLOR, IDC_LEFT_COLOR, IDC_RIGHT_COLOR})
        if (platform::ColorPickerButton* button = ColorButton(id))
            connect(button, &platform::ColorPickerButton::Chosen, this, [this, id] { OnColorChosen(id); });
    // Buttons with ids 1 and 2 end the dialog, through OnOK and reject respectively.
    if (auto* ok = qobject_cast<QAbstractButton*>(platform::GetDlgItem(this, 1)))
        connect(ok, &QAbstractButton::clicked, this, &CVideoSetting::OnOK);
    if (auto* cancel = qobject_cast<QAbstractButton*>(platform::GetDlgItem(this, 2)))
        connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
}

platform::ColorPickerButton* CVideoSetting::ColorButton(int id) const {
    return qobject_cast<platform::ColorPickerButton*>(platform::GetDlgItem(this, id));
}

int CVideoSetting::Run() {
    OnInitDialog();
    // Accepted maps to 1; reject, the close button and Escape all map to 2.
    return exec() == QDialog::Accepted ? 1 : 2;
}

void CVideoSetting::OnInitDialog() {
    const std::pair<int, std::uint32_t> colors[] = {
        {IDC_CURSOR_COLOR, cursorColor}, {IDC_LEFT_COLOR, leftColor}, {IDC_RIGHT_COLOR, rightColor}};
    for (const auto& [id, color] : colors) {
        platform::ColorPickerButton* button = ColorButton(id);
        if (!button) continue;
        // The automatic colour is the field's current value, and the selection starts on
        // Automatic. Reading Automatic back therefore returns that value unchanged.
        button->EnableAutomaticButton(QStringLiteral("Automatic"), color);
        button->EnableOtherButton(QStringLiteral("Other"));
        button->SetColor(platform::ColorPickerButton::kAutomatic);
        button->SetColumnsNumber(kPaletteColumns);
    }
    if (trackbar_) {
        const QSignalBlocker quiet(trackbar_);  // only the user's moves change the size
        trackbar_->setRange(kMinSize, kMaxSize);
        // A size above 80 is clamped on the slider only. With signals blocked, `size` keeps its
        // value, and ShowSize displays it.
        trackbar_->setValue(size);
    }
    for (const Caption& c : kCaptions) platform::SetDlgItemText(this, c.id, GetText("MouseSetting", c.key));
    ShowSize();
}

void CVideoSetting::OnColorChosen(int id) {
    platform::ColorPickerButton* button = ColorButton(id);
    if (!button) return;
    const std::int64_t chosen = button->GetColor();
    // Choosing Automatic resolves to the picker's automatic colour, which is the value the field
    // held at initialisation.
    const std::uint32_t color = chosen == platform::ColorPickerButton::kAutomatic
                                    ? button->GetAutomaticColor()
                                    : static_cast<std::uint32_t>(chosen);
    if (id == IDC_CURSOR_COLOR) cursorColor = color;
    else if (id == IDC_LEFT_COLOR) leftColor = color;
    else rightColor = color;
}

void CVideoSetting::OnSize(int position) {
    size = position;
    // The repaint makes the preview follow the slider at once.
    repaint();
    ShowSize();
}

void CVideoSetting::ShowSize() {
    if (sizeNumber_) sizeNumber_->setText(QString::number(size));
}

void CVideoSetting::OnOK() {
    // The number shown is the size (it may lie beyond the trackbar's range).
    bool ok = false;
    // A missing label or non-numeric text leaves `size` as it was.
    const int shown = sizeNumber_ ? sizeNumber_->text().toInt(&ok) : 0;
    if (ok) size = shown;
    accept();
}

std::pair<int, int> CVideoSetting::HaloBounds(std::int32_t haloSize) {
    return {static_cast<int>((kPreviewSide - haloSize) * 0.5),
            static_cast<int>((kPreviewSide + haloSize) * 0.5)};
}

QImage CVideoSetting::DrawPreview(std::int32_t haloSize, std::uint32_t colorRef, bool halo) {
    QImage square(kPreviewSide, kPreviewSide, QImage::Format_RGB32);
    square.fill(kLightGray);
    if (!halo) return square;
    // Every pixel whose centre lies in the circle inscribed in the bounding square, so that the
    // circle touches all four sides of that square.
    const auto [first, last] = HaloBounds(haloSize);
    // For bounds [30, 50) the centre is 40 and the radius 10, so the circle touches every side of
    // the bounding square.
    const double centre = (first + last) * 0.5, radius = (last - first) * 0.5;
    // The alpha byte is forced opaque for the RGB32 image.
    const QRgb fill = platform::ColorRefToRgb(colorRef) | 0xFF000000u;
    // The loops are clipped to the preview, so a halo wider than 80 pixels is cut at the edges.
    for (int y = std::max(first, 0); y < std::min(last, kPreviewSide); ++y)
        for (int x = std::max(first, 0); x < std::min(last, kPreviewSide); ++x) {
            // Each pixel is tested at its centre, hence the added 0.5.
            const double dx = x + 0.5 - centre, dy = y + 0.5 - centre;
            if (dx * dx + dy * dy <= radius * radius) square.setPixel(x, y, fill);
        }
    return square;
}

void CVideoSetting::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    // The preview is drawn over the dialog's normal painting, at the fixed client position.
    painter.drawImage(kPreviewPosition, DrawPreview(size, cursorColor, showHalo != 0));
}

}  // namespace video_settings
