# Keeps the layer rule from quietly rotting: each probe is one source that includes a single
# header through one library's include roots. A refusal must fail to compile because the header
# cannot be found; an allowance must compile. The probes are built only by the ctest below.
set(HERO_PROBES)
function(hero_layer_probe lib expect header)
  string(MAKE_C_IDENTIFIER "${lib}_${header}" id)
  set(src ${CMAKE_BINARY_DIR}/layer_probes/${id}.cpp)
  file(CONFIGURE OUTPUT ${src} CONTENT "#include \"${header}\"\n")
  add_library(probe_${id} OBJECT EXCLUDE_FROM_ALL ${src})
  target_link_libraries(probe_${id} PRIVATE ${lib})
  set(HERO_PROBES ${HERO_PROBES} "probe_${id}|${expect}|${header}" PARENT_SCOPE)
endfunction()

# A probe that stands in one of the library's own folders (`folder`, as published in its include
# root), where that library's sources are compiled from, so a relative include in it climbs the
# way a real source's would.
function(hero_layer_probe_in lib folder expect header)
  string(MAKE_C_IDENTIFIER "${lib}_${folder}_${header}" id)
  set(src ${HERO_LAYER_ROOT}/${lib}/${folder}/layer_probe_${id}.cpp)
  file(CONFIGURE OUTPUT ${src} CONTENT "#include \"${header}\"\n")
  add_library(probe_${id} OBJECT EXCLUDE_FROM_ALL ${src})
  target_link_libraries(probe_${id} PRIVATE ${lib})
  set(HERO_PROBES ${HERO_PROBES} "probe_${id}|${expect}|${header}" PARENT_SCOPE)
endfunction()

# Allowed arrows (one per layer, so a broken harness cannot pass the refusals for free).
hero_layer_probe(hero_state     allow  tables/ConfigDB.h)
hero_layer_probe(hero_state     allow  clock/ServerClock.h)
hero_layer_probe(hero_protocol  allow  state/LocalData.h)
hero_layer_probe(hero_battle    allow  protocol/NetworkManager.h)
hero_layer_probe(hero_kit       allow  services/SoundManager.h)
hero_layer_probe(hero_title     allow  kit/PopupManager.h)
# The tutorial's fight is the solo battle.
hero_layer_probe(hero_title     allow  battle/scene/BattleSoloSystem.h)
hero_layer_probe(hero_hub       allow  battle/TcpManager.h)
hero_layer_probe(hero_hub       allow  battle/scene/BattlePlayer.h)
hero_layer_probe(hero_battlescene allow kit/PopupManager.h)

# Refused arrows: the circles that once existed, and every upward step.
hero_layer_probe(hero_common       refuse platform/engine/Node.h)
hero_layer_probe(hero_engine       refuse protocol/NetworkManager.h)
hero_layer_probe(hero_clock        refuse state/UserDatas.h)
hero_layer_probe(hero_tables       refuse state/LocalData.h)
hero_layer_probe(hero_tables       refuse protocol/AnswerSections.h)
hero_layer_probe(hero_state        refuse protocol/NetworkManager.h)
hero_layer_probe(hero_protocol     refuse battle/TcpManager.h)
hero_layer_probe(hero_protocol     refuse services/BillingManager.h)
hero_layer_probe(hero_battle       refuse title/TitleScene.h)
hero_layer_probe(hero_battle       refuse kit/PopupManager.h)
hero_layer_probe(hero_services     refuse presentation/UIFactory.h)
hero_layer_probe(hero_services     refuse kit/PopupManager.h)
hero_layer_probe(hero_presentation refuse kit/PopupManager.h)
hero_layer_probe(hero_kit          refuse title/TitleScene.h)
hero_layer_probe(hero_serverlib    refuse protocol/NetworkManager.h)
# The scenes reach each other by scene name only, and the wire client knows none of them.
hero_layer_probe(hero_battle       refuse battle/scene/BattlePlayer.h)
hero_layer_probe(hero_battlescene  refuse hub/HubPanel.h)
hero_layer_probe(hero_title        refuse hub/HubPanel.h)
hero_layer_probe(hero_battlescene  refuse title/TutorialScene.h)
hero_layer_probe(hero_kit          refuse hub/HubPanel.h)
hero_layer_probe(hero_kit          refuse battle/scene/BattlePlayer.h)
# A relative include cannot step out of a layer: not into another scene, not from the server into
# the client. (A neighbour in the same folder is found as ever.)
hero_layer_probe_in(hero_title     title       allow  TitleScene.h)
hero_layer_probe_in(hero_title     title       refuse ../hub/HubPanel.h)
hero_layer_probe_in(hero_hub       hub         refuse ../title/TitleScene.h)
hero_layer_probe_in(hero_kit       kit         refuse ../hub/HubPanel.h)
hero_layer_probe_in(hero_serverlib server/game refuse ../../src/protocol/NetworkManager.h)
hero_layer_probe_in(hero_serverlib server      refuse ../src/kit/PopupManager.h)

# The climbing probes stand in the roots; this list holds the layers to the same: every source a
# layer compiles must be compiled from inside its root, or a relative include in it would climb
# the source tree instead.
set(HERO_LAYER_SOURCES)
foreach(lib hero_common hero_http hero_engine hero_sdl hero_clock hero_tables hero_state hero_protocol hero_battle
            hero_services hero_presentation hero_kit hero_battlescene hero_title hero_hub hero_serverlib)
  get_target_property(lib_sources ${lib} SOURCES)
  foreach(f IN LISTS lib_sources)
    if(NOT f MATCHES "^${HERO_LAYER_ROOT}/${lib}/" AND NOT f MATCHES "/empty_${lib}\\.cpp$")
      list(APPEND HERO_LAYER_SOURCES "${lib}|${f}")
    endif()
  endforeach()
endforeach()

add_test(NAME layers.WrongIncludesFailToBuild
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} "-DPROBES=${HERO_PROBES}"
          "-DOUTSIDE=${HERO_LAYER_SOURCES}" -P ${CMAKE_SOURCE_DIR}/tests/layers/RunProbes.cmake)
# The probes build inside this build folder; nothing else may run ninja there meanwhile.
set_tests_properties(layers.WrongIncludesFailToBuild PROPERTIES RUN_SERIAL TRUE TIMEOUT 600)
