// The dither objects: small per-band objects whose class tells a kernel what
// it screens and which point to the service's edge-enhancement tables and
// window storage.
#pragma once

#include <cstdint>

namespace tvra {

struct EdgeWindowStorage;
struct IemTables;

// What the class of a dither object stands for.
enum class DitherKind {
    kMonoNoObj,
    kMonoExObj,
    kBiLevelColorNoObj,
    kMultiLevelColorNoObj,
    kMultiLevelColorFourObj,
    kBiLevelColorExObj,
    kMultiLevelColorExObj,
};

class CIEMService {
public:
    virtual ~CIEMService() = default;
    virtual DitherKind Kind() const = 0;
    virtual bool IsSse2() const { return false; }

    const uint8_t* iemTable1 = nullptr;
    const uint8_t* iemTable2 = nullptr;
    const uint8_t* iemTable3 = nullptr;
    const uint8_t* iemTable4 = nullptr;
    const uint8_t* iemParams = nullptr;
    // The service's window storage, reused across bands; null: the kernel
    // keeps storage of its own for the one call.
    EdgeWindowStorage* windowStorage = nullptr;

    void PointTo(const IemTables& tables);
};

class CSSE2IEMService : public CIEMService {
public:
    bool IsSse2() const override { return true; }
};

// One class per kind and family; they carry no state of their own.
template <typename Base, DitherKind K>
class DitherObjectOf final : public Base {
public:
    DitherKind Kind() const override { return K; }
};

using CMonoDitherNoObj = DitherObjectOf<CIEMService, DitherKind::kMonoNoObj>;
using CMonoDitherExObj = DitherObjectOf<CIEMService, DitherKind::kMonoExObj>;
using CBiLevelColorDitherNoObj = DitherObjectOf<CIEMService, DitherKind::kBiLevelColorNoObj>;
using CMultiLevelColorDitherNoObj = DitherObjectOf<CIEMService, DitherKind::kMultiLevelColorNoObj>;
using CMultiLevelColorDitherFourObj =
    DitherObjectOf<CIEMService, DitherKind::kMultiLevelColorFourObj>;
using CBiLevelColorDitherExObj = DitherObjectOf<CIEMService, DitherKind::kBiLevelColorExObj>;
using CMultiLevelColorDitherExObj = DitherObjectOf<CIEMService, DitherKind::kMultiLevelColorExObj>;

using CSSE2MonoDitherNoObj = DitherObjectOf<CSSE2IEMService, DitherKind::kMonoNoObj>;
using CSSE2MonoDitherExObj = DitherObjectOf<CSSE2IEMService, DitherKind::kMonoExObj>;
using CSSE2BiLevelColorDitherNoObj = DitherObjectOf<CSSE2IEMService, DitherKind::kBiLevelColorNoObj>;
using CSSE2MultiLevelColorDitherNoObj =
    DitherObjectOf<CSSE2IEMService, DitherKind::kMultiLevelColorNoObj>;
using CSSE2BiLevelColorDitherExObj = DitherObjectOf<CSSE2IEMService, DitherKind::kBiLevelColorExObj>;
using CSSE2MultiLevelColorDitherExObj =
    DitherObjectOf<CSSE2IEMService, DitherKind::kMultiLevelColorExObj>;

}  // namespace tvra
