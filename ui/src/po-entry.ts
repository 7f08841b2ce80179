import { provisionalOrder } from './lib/explorer/view-model/sort-worker-client';
import { expandListingColumns } from './lib/explorer/directory-runtime/listing-encoding';
import { filterPlainVisible, compileHiddenGlobMatchers } from './lib/explorer/visibility';
const STEMS = ['IMG_', 'Report ', 'note-', 'Track ', 'draft_'];
const EXT = ['jpg', 'pdf', 'md', 'mp3', 'txt'];
const ctx = { foldersFirst: true, workspace: { isInWorkspace: false }, metadata: {} } as any;
for (let run = 0; run < 4; run++) {
  const n = 100000;
  const names = Array.from({ length: n }, (_, i) => `${STEMS[i % 5]}${(i * 7919 + run) % 1000003}.${EXT[i % 5]}`).join('/');
  const text = JSON.stringify({ count: n, names, flags: Array(n).fill(1), size: Array(n).fill(0), created: Array(n).fill(1.7e12 + run), modified: Array(n).fill(1.7e12), paths: [], symlinkTargets: [], exif: [] });
  let t = performance.now();
  const files = expandListingColumns('/t', JSON.parse(text));
  const t0 = performance.now() - t; t = performance.now();
  const v = filterPlainVisible(files, false, true, compileHiddenGlobMatchers(['.DS_Store']));
  const t1 = performance.now() - t; t = performance.now();
  provisionalOrder(v, [{ property: 'name', order: 'asc' }], ctx);
  console.log('parse+expand', t0.toFixed(1), 'visible', t1.toFixed(1), 'provisional', (performance.now() - t).toFixed(1));
}
