# The layers of src/, lowest first. A folder may include its own headers and
# those of any lower layer; never a higher layer's, nor a sibling's in its own
# layer. Each layer but the last is one static library (CMakeLists.txt); the
# last is the executable in src/app/.
set(BREVANTA_LAYERS core records chart containers media library online services setlists commands app)
set(BREVANTA_LAYER_core core)                  # result, JSON, text, digests, files, events
set(BREVANTA_LAYER_records song)               # Song, Setlist, DownloadRecord and their JSON
set(BREVANTA_LAYER_chart chart)                # song folders, chart sections, input files
set(BREVANTA_LAYER_containers sng stfs)        # .sng containers, CON/LIVE packages
set(BREVANTA_LAYER_media mogg)                 # preview audio, album art
set(BREVANTA_LAYER_library library)            # AppState, state files, scanner, path dispatcher
set(BREVANTA_LAYER_online online)              # HTTP, downloads, install, download registry
set(BREVANTA_LAYER_services chorus rhythmverse source_icons demo)
set(BREVANTA_LAYER_setlists setlists)          # export, import, catalog, pack downloads
set(BREVANTA_LAYER_commands commands)          # command table, dispatcher, headless modes
set(BREVANTA_LAYER_app app)                    # GTK window and web view

# Sets <out> to the index of the layer holding <folder>, or -1.
function(brevanta_layer_of folder out)
  set(index 0)
  foreach(layer IN LISTS BREVANTA_LAYERS)
    if(folder IN_LIST BREVANTA_LAYER_${layer})
      set(${out} ${index} PARENT_SCOPE)
      return()
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out} -1 PARENT_SCOPE)
endfunction()

# Sets <out> to the folders a file in <folder> must not include: those of
# higher layers and its siblings in the same layer.
function(brevanta_folders_above folder out)
  brevanta_layer_of(${folder} own)
  set(index 0)
  set(above)
  foreach(layer IN LISTS BREVANTA_LAYERS)
    if(index GREATER_EQUAL own)
      foreach(other IN LISTS BREVANTA_LAYER_${layer})
        if(NOT other STREQUAL folder)
          list(APPEND above ${other})
        endif()
      endforeach()
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out} ${above} PARENT_SCOPE)
endfunction()
