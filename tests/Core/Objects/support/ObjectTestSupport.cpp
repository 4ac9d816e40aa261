#include "ObjectTestSupport.h"

#include "CError.h"
#include "CNotifyServer.h"
#include "ObjectTypeRows.h"
#include "TestTypes.h"

namespace zun::test {

std::vector<std::string>& journal() {
  static std::vector<std::string> j;
  return j;
}

namespace {

template <int Which>
CError* recordSetter(CObject*, CAttrValue* v) {
  static const char* const names[] = {"a", "b", "c"};
  journal().push_back(std::string("set ") + names[Which] + "=" + str(v->getString()));
  return nullptr;
}

CError* failSetter(CObject* o, CAttrValue*) {
  journal().push_back("set fail");
  return CError::make(nullptr, CString("test"), 1, o->getFullName(),
                      CString("@zunstr_Test_fail setter failed"));
}

CError* onPing(CObject* o) {
  journal().push_back("ping " + str(o->getFullName()));
  return nullptr;
}

std::string valueOf(CAttrMap* data, const char* key) {
  auto* node = data->find(key);
  return node ? str(node->value.getString()) : "-";
}

CError* onData(CObject* o, CAttrMap* data) {
  journal().push_back("data " + str(o->getFullName()) + " " + valueOf(data, "payload") + " " +
                      valueOf(data, "sender"));
  return nullptr;
}

CError* onFail(CObject* o) {
  journal().push_back("fail " + str(o->getFullName()));
  return CError::make(nullptr, CString("test"), 2, o->getFullName(),
                      CString("@zunstr_Test_handler handler failed"));
}

CError* onUnlisten(CObject* o, CAttrMap* data) {
  journal().push_back("unlisten " + str(o->getFullName()));
  const CString sender = data->find("sender")->value.getString();
  if (CObject* victim = o->findObject(o->getAttrString("victim")))
    victim->unlistenObject(sender, CString("evt"));
  o->unlistenObject(sender, CString("evt"));
  return nullptr;
}

CError* onSendAgain(CObject* o, CAttrMap* data) {
  journal().push_back("again " + str(o->getFullName()) + " " + valueOf(data, "payload"));
  if (CObject* relay = o->findObject(o->getAttrString("relay"))) {
    CAttrMap inner;
    inner.findOrInsert("payload")->value.setFromString("inner");
    return relay->sendEvent(CString("evt2"), inner, false);
  }
  return nullptr;
}

CError* onDestroyVictim(CObject* o) {
  journal().push_back("destroy-victim " + str(o->getFullName()));
  if (CObject* victim = o->findObject(o->getAttrString("victim"))) victim->destroy();
  return nullptr;
}

const CCreatorEntry kTestTypes[] = {
    {"test:recorder", &CRecorder::create, &CRecorder::registerHandlers},
    {"", nullptr, nullptr},
};

}  // namespace

CObject* CRecorder::create() {
  return poolNew<CRecorder>();
}

void CRecorder::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  info->addSetter("a", &recordSetter<0>);
  info->addSetter("b", &recordSetter<1>);
  info->addSetter("c", &recordSetter<2>);
  info->addSetter("fail", &failSetter);
  info->addHandler("on-ping", &onPing);
  info->addDataHandler("on-data", &onData);
  info->addHandler("on-fail", &onFail);
  info->addDataHandler("on-unlisten", &onUnlisten);
  info->addDataHandler("on-send-again", &onSendAgain);
  info->addHandler("on-destroy-victim", &onDestroyVictim);
}

void ensureTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  test::registerTypes({&objectTypeRows});
  if (CError* e = CTypeRegistry::registerCreators(kTestTypes)) CError::free(e);
}

CObject* makeRoot(bool withServer) {
  ensureTypes();
  return poolNew<CObject>(withServer ? poolNew<CNotifyServer>() : nullptr);
}

CObject* add(CObject* parent, const char* tag, const char* name) {
  CObject* child = nullptr;
  CError* e = parent->addChild(&child, CString(tag), CString(name), false);
  if (e) CError::free(e);
  return child;
}

}  // namespace zun::test
