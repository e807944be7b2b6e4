/*
 * Shows a live camera preview and keeps the latest frame as an image that can be saved as JPEG.
 * With camera support compiled in, Connect opens the first video input and plays it into a child
 * video widget. It also copies each new frame into m_frame. Without that support, Device is empty
 * and Connect fails. TFrmCamera connects when shown, reports a missing camera and rejects, and
 * disconnects in done, which leaves the last frame readable.
 */
#include "registry/CameraU.h"
#include "ui_CameraU.h"

#include "registry/RegistryCommon.h"

#include <QFile>
#include <QTimer>
#include <QVBoxLayout>

#ifdef DORVEX_HAVE_CAMERA
#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

struct TVideoCapture::Device {
    QCamera camera;
    QMediaCaptureSession session;
    QVideoWidget* view = nullptr; // owned by the panel
    explicit Device(const QCameraDevice& d)
        : camera(d)
    {
    }
};
#else
struct TVideoCapture::Device {};
#endif

TVideoCapture::TVideoCapture(QWidget* parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    resize(320, 240);
}

TVideoCapture::~TVideoCapture() { Disconnect(); }

bool TVideoCapture::CameraSupport()
{
#ifdef DORVEX_HAVE_CAMERA
    return true;
#else
    return false;
#endif
}

bool TVideoCapture::Connect()
{
#ifdef DORVEX_HAVE_CAMERA
    // A second Connect keeps the first device.
    if (m_device) return true;
    const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
    if (inputs.isEmpty()) return false;
    // Always the first listed input; an empty list means failure.
    m_device = std::make_unique<Device>(inputs.first());
    m_device->view = new QVideoWidget(this);
    m_device->view->setGeometry(rect());
    m_device->view->show();
    m_device->session.setCamera(&m_device->camera);
    m_device->session.setVideoOutput(m_device->view);
    connect(m_device->view->videoSink(), &QVideoSink::videoFrameChanged, this,
            [this](const QVideoFrame& frame) { m_frame = frame.toImage(); });
    m_device->camera.start();
    return true;
#else
    return false;
#endif
}

void TVideoCapture::Disconnect()
{
#ifdef DORVEX_HAVE_CAMERA
    if (!m_device) return;
    m_device->camera.stop();
    // The view is deleted before the device that refers to it is reset.
    delete m_device->view;
#endif
    m_device.reset();
}

bool TVideoCapture::Connected() const { return m_device != nullptr; }

bool TVideoCapture::SaveFrameToJpeg(const QString& fileName, int quality) const
{
    // Fails when no frame has arrived yet.
    if (m_frame.isNull()) return false;
    // quality goes to QImage::save: 0 to 100, or -1 for the default.
    if (m_frame.save(fileName, "JPG", quality)) return true;
    // A failed save removes the file under that name.
    QFile::remove(fileName);
    return false;
}

void TVideoCapture::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
#ifdef DORVEX_HAVE_CAMERA
    // Keeps the video widget covering the whole frame.
    if (m_device && m_device->view) m_device->view->setGeometry(rect());
#endif
}

TFrmCamera::TFrmCamera(QWidget* parent)
    : TBaseModalInputForm(parent)
    , m_ui(std::make_unique<Ui::FrmCamera>())
{
    m_ui->setupUi(clientPanel());
    setObjectName(QStringLiteral("FrmCamera"));
    setWindowTitle(QStringLiteral("摄像头拍照 beta"));
    m_ui->VideoCapture1->setMinimumSize(320, 240);
}

TFrmCamera::~TFrmCamera() = default;

TVideoCapture* TFrmCamera::VideoCapture1() const { return m_ui->VideoCapture1; }

void TFrmCamera::FormShow()
{
    TBaseModalInputForm::FormShow();
    if (m_ui->VideoCapture1->Connect()) return;
    // Said once the dialog is up, so that the message has a window to sit on.
    QTimer::singleShot(0, this, [this] {
        InformKey(this, QStringLiteral("NoCamera"));
        reject();
    });
}

// Disconnecting here covers OK, Cancel and the reject after a missing camera alike.
void TFrmCamera::done(int r)
{
    // The frame stays readable after the preview stops.
    m_ui->VideoCapture1->Disconnect();
    TBaseModalInputForm::done(r);
}
