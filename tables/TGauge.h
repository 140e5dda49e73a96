#pragma once
// The progress indicator the table operations drive: they set its maximum and its progress. The
// window's gauge shows them; tests record them.
namespace tables {

class TGauge {
public:
    virtual ~TGauge() = default;
    virtual int MaxValue() const = 0;
    virtual void SetMaxValue(int value) = 0;
    virtual int Progress() const = 0;
    virtual void SetProgress(int value) = 0;
};

}  // namespace tables
