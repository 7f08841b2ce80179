// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { GroupService } from './group-service.svelte';
import { dateGroup, dateGrouper, groupFiles } from './grouping';
import { entry, workspaceWith } from './test-entries';
import { NO_WORKSPACE, type PropertyDef, type PropertyValue } from './workspace-fields';

const now = new Date(2026, 5, 15, 12, 0);
const daysAgo = (d: number) => new Date(2026, 5, 15 - d, 9, 0).getTime();
const summary = (groups: { id: string; files: { name: string }[] }[]) => groups.map((g) => [g.id, g.files.map((f) => f.name)]);


describe('date groups', () => {
	it.each([
		[0, 'today'],
		[1, 'yesterday'],
		[6, 'this_week'],
		[29, 'this_month'],
		[364, 'this_year'],
		[-1, 'this_week']
	])('%i days back falls in %s', (days, id) => {
		expect(dateGroup(daysAgo(days), now).id).toBe(id);
	});

	it('older times group by year, later years first; a missing time is "No Date"', () => {
		expect(dateGroup(new Date(2023, 1, 1).getTime(), now)).toMatchObject({ id: 'year_2023', label: '2023', sortOrder: 8 });
		expect(dateGroup(null, now)).toMatchObject({ id: '__none__', label: 'No Date', sortOrder: 999 });
	});
});

describe('the date grouper of a whole listing', () => {
	const zone = process.env.TZ;
	afterEach(() => {
		process.env.TZ = zone;
	});

	// Local midnights ± 1 ms around the day, week, month and year edges, across daylight-saving changes.
	it.each([
		['UTC', [2026, 5, 15, 12]],
		['America/New_York', [2026, 2, 9, 0, 30]],
		['Asia/Kathmandu', [2026, 0, 1, 0, 0]],
		['Australia/Lord_Howe', [2026, 3, 5, 23, 59]]
	] as const)('agrees with dateGroup in %s', (tz, parts) => {
		process.env.TZ = tz;
		const now = new Date(...(parts as unknown as [number, number]));
		const group = dateGrouper(now);
		const times: (number | null)[] = [null, 0, now.getTime()];
		for (let d = -3; d < 800; d++) {
			const midnight = new Date(now.getFullYear(), now.getMonth(), now.getDate() - d).getTime();
			times.push(midnight - 1, midnight, midnight + 1, midnight + 13 * 3_600_000);
		}
		for (let year = now.getFullYear() - 70; year <= now.getFullYear(); year += 3) times.push(new Date(year, 0, 1).getTime() - 1, new Date(year, 0, 1).getTime());
		for (const t of times) expect([t, group(t)]).toEqual([t, dateGroup(t, now)]);
	});
});

describe('groupFiles', () => {
	it('is one "All Files" group without a field', () => {
		expect(groupFiles([entry('a')], null, 'asc', NO_WORKSPACE)).toEqual([
			{ id: '__all__', label: 'All Files', files: [entry('a')], presentation: 'plain' }
		]);
	});

	it('by modified descending puts "No Date" first and years before this year', () => {
		const files = [entry('old', { modified: new Date(2020, 0, 1).getTime() }), entry('new', { modified: daysAgo(100) }), entry('never')];
		expect(summary(groupFiles(files, 'modified', 'desc', NO_WORKSPACE, now)).map(([id]) => id)).toEqual(['__none__', 'year_2020', 'this_year']);
	});

	it('by extension orders the Folders group among the extension labels (".zip" before "Folders"), "No Extension" last', () => {
		const files = [entry('..', { is_dir: true }), entry('docs', { is_dir: true }), entry('b.zip'), entry('README'), entry('a.css')];
		expect(summary(groupFiles(files, 'extension', 'asc', NO_WORKSPACE, now))).toEqual([
			['css', ['..', 'a.css']],
			['zip', ['b.zip']],
			['__folder__', ['docs']],
			['__none__', ['README']]
		]);
	});

	it('by tags puts a file in each of its tags and untagged files last', () => {
		const tags: PropertyDef = { id: 'tags', name: 'Tags', type: 'tags', options: [{ id: 'a', value: 'A', sortOrder: 0 }, { id: 'b', value: 'B', sortOrder: 1 }] };
		const ws = workspaceWith(tags, { both: { selectedOptions: ['a', 'b'] }, onlyB: { selectedOptions: ['b'] } });
		const groups = groupFiles([entry('both'), entry('onlyB'), entry('none')], 'tags', 'asc', ws, now);
		expect(summary(groups)).toEqual([
			['a', ['both']],
			['b', ['both', 'onlyB']],
			['__none__', ['none']]
		]);
		expect(groups[0]).toMatchObject({ presentation: 'option-chip', label: 'A' });
		expect(groups[2].label).toBe('No Tags');
	});

	it('by rating puts higher ratings first and formula errors after every other group', () => {
		const rating: PropertyDef = { id: 'r', name: 'Rating', type: 'rating' };
		const ws = workspaceWith(rating, { five: { valueNumber: 5 }, two: { valueNumber: 2 } });
		expect(summary(groupFiles([entry('two'), entry('zero'), entry('five')], 'r', 'asc', ws, now)).map(([id]) => id)).toEqual([
			'rating_5',
			'rating_2',
			'__none__'
		]);
		const formula: PropertyDef = { id: 'f', name: 'Score', type: 'formula', outputKind: 'number' };
		const fws = workspaceWith(formula, {
			bad: { formulaResult: { status: 'error', code: 'formula-division-by-zero', message: 'x' } },
			wait: { formulaResult: { status: 'pending' } },
			one: { formulaResult: { status: 'ready', value: { kind: 'number', value: 1 } } }
		});
		expect(summary(groupFiles([entry('bad'), entry('wait'), entry('one')], 'f', 'asc', fws, now)).map(([id]) => id)).toEqual([
			'formula_1',
			'__formula_pending__',
			'__formula_error__'
		]);
	});
});

describe('GroupService', () => {
	it('a new direction clears the collapsed groups without saving; a new field saves', () => {
		const saveAutomaticState = vi.fn();
		const g = new GroupService({ workspace: () => NO_WORKSPACE, saveAutomaticState, requestViewValues: vi.fn() });
		g.groupBy = 'type';
		expect(saveAutomaticState).toHaveBeenCalledTimes(1);
		g.toggleCollapsed('folder');
		expect(g.isCollapsed('folder')).toBe(true);
		saveAutomaticState.mockClear();
		g.direction = 'desc';
		expect(g.collapsedGroups).toEqual([]);
		expect(saveAutomaticState).not.toHaveBeenCalled();
		expect(g.getAvailableProperties().map((p) => p.label)).toEqual(['Extension', 'Kind', 'Created', 'Modified']);
	});
});
