#pragma once
// The camera dialog: a live picture of the first camera of the computer and,
// when the operator confirms, one still frame saved as a JPEG file. Without
// a camera (or without camera support in this build) the dialog says so and
// closes at once.
#include "forms/BaseModalForm.h"

#include <QFrame>
#include <QImage>
#include <memory>

namespace Ui {
class FrmCamera;
}

// A black panel showing the camera's preview; it keeps the latest frame.
class TVideoCapture : public QFrame {
    Q_OBJECT
public:
    explicit TVideoCapture(QWidget* parent = nullptr);
    ~TVideoCapture() override;

    // Whether this build can reach cameras at all.
    static bool CameraSupport();
    // Starts the preview of the first camera; false when there is none.
    bool Connect();
    void Disconnect();
    bool Connected() const;

    QImage CurrentFrame() const { return m_frame; }
    // Saves the latest frame as JPEG with the given quality; false (and no
    // file) when there is no frame or the file cannot be written.
    bool SaveFrameToJpeg(const QString& fileName, int quality) const;

    QSize sizeHint() const override { return {320, 240}; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    struct Device;
    std::unique_ptr<Device> m_device;
    QImage m_frame;
};

class TFrmCamera : public TBaseModalInputForm {
    Q_OBJECT
public:
    explicit TFrmCamera(QWidget* parent = nullptr);
    ~TFrmCamera() override;

    TVideoCapture* VideoCapture1() const;

protected:
    void FormShow() override;
    void done(int r) override;

private:
    std::unique_ptr<Ui::FrmCamera> m_ui;
};
