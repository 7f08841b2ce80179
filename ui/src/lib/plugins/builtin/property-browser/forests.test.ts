import { describe, expect, it } from 'vitest';
import fc from 'fast-check';
import type { PropertyBrowserProjectionFile } from '$lib/workspace/tags/workspace-tag-index.svelte';
import { activeFileNodeIds, buildCalendarForest, buildRatingsForest, buildTagsForest, calendarGroupIds, compareLabels, effectiveCalendarDate, memberNodes, pruneExpandedIds } from './forests';
import { readPropertyBrowserPreferences } from './preferences';

const file = (path: string, fields: Partial<PropertyBrowserProjectionFile> = {}): PropertyBrowserProjectionFile => ({
	path,
	workspaceId: fields.workspaceId ?? 'W1',
	fileId: path,
	workspaceRootPath: '/w',
	workspaceDisplayName: 'Work',
	isDir: false,
	available: true,
	tags: [],
	rating: null,
	calendar: null,
	...fields
});

const DAY = 86_400_000;
const now = new Date(2026, 5, 15, 12, 0).getTime();

describe('Property Browser forests', () => {
	it('orders the tag groups by label, Urgent and urgent apart, each with its option\'s chrome', () => {
		const forest = buildTagsForest(
			[
				{ label: 'urgent', count: 1 },
				{ label: 'Bench', count: 3 },
				{ label: 'Urgent', count: 2 }
			],
			[{ value: 'Urgent', color: { kind: 'theme', token: 'red' } }]
		);
		expect(forest.map((g) => [g.id, g.data.count])).toEqual([
			['tag:Bench', 3],
			['tag:Urgent', 2],
			['tag:urgent', 1]
		]);
		expect(forest[1].data).toMatchObject({ color: { kind: 'theme', token: 'red' } });
		expect(forest[2].data).toMatchObject({ color: undefined });
	});

	it('lists the rating groups from five stars down, empty ones left out', () => {
		const forest = buildRatingsForest([
			{ rating: 2, count: 4 },
			{ rating: 5, count: 1 },
			{ rating: 3, count: 0 }
		]);
		expect(forest.map((g) => [g.label, g.data.count])).toEqual([
			['★★★★★', 1],
			['★★', 4]
		]);
	});

	it('files a range over today under "Today" at midnight, and an ended range by its end', () => {
		const yesterday = now - DAY;
		const tomorrow = now + DAY;
		const over = file('/w/over.txt', { calendar: { start: yesterday, end: tomorrow, includeTime: false } });
		const past = file('/w/past.txt', { calendar: { start: now - 12 * DAY, end: now - 9 * DAY, includeTime: false } });
		expect(effectiveCalendarDate(over, now)).toBe(new Date(2026, 5, 15).getTime());
		expect(effectiveCalendarDate(past, now)).toBe(now - 9 * DAY);
		const forest = buildCalendarForest([past, over, file('/w/none.txt')], 'relative', now);
		expect(forest.map((g) => [g.label, g.children.map((r) => r.label)])).toEqual([
			['Last 30 days', ['past.txt']],
			['Today', ['over.txt']]
		]);
		expect(buildCalendarForest([past, over], 'month', now).map((g) => g.id)).toEqual(['calendar:month:2026-06']);
	});

	it('falls back to the defaults for stored preferences it does not know', () => {
		expect(readPropertyBrowserPreferences({ activeTab: 'colours', calendarGrouping: 'week', expanded: { tags: ['tag:a', 3] } })).toMatchObject({
			activeTab: 'tags',
			calendarGrouping: 'relative',
			expanded: { tags: ['tag:a'], ratings: [] }
		});
	});

	// The order the forests must keep: leaf names under the collator (case and accents aside),
	// ties by exact name, then by path.
	const collator = new Intl.Collator(undefined, { sensitivity: 'base' });
	const exact = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);
	const reference = (a: string, b: string) => Math.sign(collator.compare(a, b)) || exact(a, b);

	it('compares labels as the collator does, plain ASCII or not', () => {
		const text = fc.oneof(
			fc.string({ unit: fc.constantFrom(...' _-.,!~09AZaz()[]{}@#$%&+=\'"'.split('')), maxLength: 8 }),
			fc.string({ unit: 'grapheme-ascii', maxLength: 12 }),
			fc.string({ unit: fc.constantFrom('a', 'A', 'é', 'É', 'e', 'ß', 's', '\t', '1', ' ', '-'), maxLength: 6 })
		);
		fc.assert(fc.property(text, text, (a, b) => Math.sign(compareLabels(a, b)) === reference(a, b)), { numRuns: 5000 });
	});

	it('marks the active file in the open groups', () => {
		const files = ['/w/a.txt', '/w/b.txt', '/w/c.txt'].map((p) => file(p, { tags: ['T', 'U'], rating: 4 }));
		const [t, u] = buildTagsForest(
			[
				{ label: 'T', count: 3 },
				{ label: 'U', count: 3 }
			],
			[]
		).map((g) => ({ ...g, children: memberNodes(g.id, files) }));
		expect(activeFileNodeIds([t, u], '/w/b.txt', new Set([u.id]))).toEqual(new Set([`file:${u.id}::W1:/w/b.txt`]));
		expect(t.children.map((r) => r.label)).toEqual(['a.txt', 'b.txt', 'c.txt']);
	});

	it('lists a calendar group in name order, case and accents aside, ties by path', () => {
		const names = ['b.pdf', 'B.pdf', 'a-b.txt', 'a_b.txt', 'ab.txt', 'a b.txt', 'Éclair.md', 'eclair.md', 'file10.txt', 'file9.txt', 'Zeta', '(x)', '#1'];
		const files = names.flatMap((name, i) => [
			file(`/w/${name}`, { calendar: { start: now + (i % 2) * DAY, includeTime: false } }),
			file(`/v/${name}`, { workspaceId: 'W2', calendar: { start: now + (i % 2) * DAY, includeTime: false } })
		]);
		const leafOf = (p: string) => p.slice(p.lastIndexOf('/') + 1);
		const byName = (a: string, b: string) => reference(leafOf(a), leafOf(b)) || exact(a, b);
		const expected = files.map((f) => f.path).sort(byName);
		const [today, tomorrow] = buildCalendarForest(files, 'day', now);
		const onDay = (odd: number) => expected.filter((p) => names.indexOf(leafOf(p)) % 2 === odd);
		expect([today.children.map((r) => r.data.filePath), tomorrow.children.map((r) => r.data.filePath)]).toEqual([onDay(0), onDay(1)]);
	});

	it.each(['relative', 'day', 'month', 'year'] as const)('names the %s groups a forest makes without building it', (mode) => {
		const files = [-40, -9, -1, 0, 0.2, 3, 12, 45, 400].map((d, i) => file(`/w/f${i}.txt`, { calendar: { start: now + d * DAY, includeTime: i % 2 === 0 } }));
		expect([...calendarGroupIds(files, mode, now)].sort()).toEqual(buildCalendarForest(files, mode, now).map((g) => g.id).sort());
		expect(pruneExpandedIds(['calendar:month:2026-06', 'calendar:relative:Today', 'gone'], calendarGroupIds(files, mode, now))).toEqual(
			buildCalendarForest(files, mode, now).flatMap((g) => (['calendar:month:2026-06', 'calendar:relative:Today'].includes(g.id) ? [g.id] : []))
		);
	});

	it('labels each member by its own dates and each group once', () => {
		const at = (d: number, end: number | null, includeTime: boolean) => ({ start: now + d * DAY, end: end === null ? null : now + end * DAY, includeTime });
		const files = [file('/w/a', { calendar: at(2, null, false) }), file('/w/b', { calendar: at(2, null, true) }), file('/w/c', { calendar: at(2, 3, false) }), file('/w/d', { calendar: at(2, null, false) })];
		const day = new Intl.DateTimeFormat(undefined, { year: 'numeric', month: 'short', day: 'numeric' });
		const time = new Intl.DateTimeFormat(undefined, { year: 'numeric', month: 'short', day: 'numeric', hour: 'numeric', minute: '2-digit' });
		const [group] = buildCalendarForest(files, 'month', now);
		expect(group.label).toBe(new Intl.DateTimeFormat(undefined, { month: 'long', year: 'numeric' }).format(now));
		expect(group.children.map((r) => [r.label, r.data.calendarLabel])).toEqual([
			['a', day.format(now + 2 * DAY)],
			['b', time.format(now + 2 * DAY)],
			['c', `${day.format(now + 2 * DAY)} – ${day.format(now + 3 * DAY)}`],
			['d', day.format(now + 2 * DAY)]
		]);
	});
});
