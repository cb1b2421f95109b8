# Copies the page's own files next to the program and writes the service worker with this
# version's name: a hash of every file it keeps offline.
foreach(f index.html page.js manifest.webmanifest icons/icon-192.png icons/icon-512.png)
  configure_file(${SOURCE}/${f} ${PAGE}/${f} COPYONLY)
endforeach()
set(hashes "")
foreach(f index.html page.js manifest.webmanifest tumble.js tumble.wasm tumble.data
          icons/icon-192.png icons/icon-512.png)
  file(SHA256 ${PAGE}/${f} h)
  string(APPEND hashes "${h}")
endforeach()
file(SHA256 ${SOURCE}/sw.js h)
string(APPEND hashes "${h}")
string(SHA256 version "${hashes}")
string(SUBSTRING "${version}" 0 16 TUMBLE_WEB_VERSION)
configure_file(${SOURCE}/sw.js ${PAGE}/sw.js @ONLY)
