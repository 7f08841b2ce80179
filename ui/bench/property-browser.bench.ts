// @vitest-environment node
// The Property Browser's three forests of 10,000 files across five workspaces (goal: 50 ms each).
// Each is built from a fresh copy of the projection, as after a refresh: none reuses another's name order.
import { bench, describe } from 'vitest';
import { buildCalendarForest, buildRatingsForest, buildTagsForest } from '../src/lib/plugins/builtin/property-browser/forests';
import type { PropertyBrowserProjectionFile } from '../src/lib/workspace/tags/workspace-tag-index.svelte';

const N = 10_000;
const DAY = 86_400_000;
const now = Date.now();
const tags = Array.from({ length: 40 }, (_, i) => `Tag ${i}`);
const files: PropertyBrowserProjectionFile[] = Array.from({ length: N }, (_, i) => ({
	path: `/work/ws${i % 5}/folder${i % 97}/file-${i}.pdf`,
	workspaceId: `w${i % 5}`,
	fileId: `f${i}`,
	workspaceRootPath: `/work/ws${i % 5}`,
	workspaceDisplayName: `Workspace ${i % 5}`,
	isDir: false,
	available: true,
	tags: [tags[i % 40], tags[(i * 7) % 40]],
	rating: i % 6,
	calendar: i % 3 === 0 ? null : { start: now + ((i % 120) - 60) * DAY, end: i % 4 === 0 ? now + ((i % 120) - 58) * DAY : null, includeTime: i % 2 === 0 }
}));
const options = tags.map((value) => ({ value, color: { kind: 'theme', token: 'blue' } }));

describe(`Property Browser forests of ${N.toLocaleString('en')} files (goal: 50 ms each)`, () => {
	bench('tags', () => void buildTagsForest(files.slice(), options), { iterations: 20, warmupIterations: 3 });
	bench('ratings', () => void buildRatingsForest(files.slice()), { iterations: 20, warmupIterations: 3 });
	bench('calendar, relative', () => void buildCalendarForest(files.slice(), 'relative', now), { iterations: 20, warmupIterations: 3 });
});
