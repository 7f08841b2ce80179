// @vitest-environment node
// The Calendar view's bucketing at 10,000 and 100,000 entries spread over twelve months: every
// file on its days for the month and year scopes, and the four lists per day of the time grid.
import { bench, describe } from 'vitest';
import { makeFileEntry } from '../src/lib/explorer/file-entry';
import { bucketByDay, bucketTimed, dayKey, fileDate, normalizeCutoff, scopeDays } from '../src/lib/explorer/views/calendar/calendar-dates';

const first = new Date(2026, 0, 1);
const cutoff = normalizeCutoff(7, 21);
const property = { id: 'due', type: 'date' };

for (const n of [10_000, 100_000]) {
	const files = Array.from({ length: n }, (_, i) => makeFileEntry(`note-${i}.md`, `/plans/note-${i}.md`));
	// One in ten has no date, one in five spans three days, the rest at a time of day.
	const values = new Map(
		files.map((f, i) => {
			const start = new Date(first.getFullYear(), i % 12, 1 + (Math.floor(i / 12) % 28), i % 24, (i * 7) % 60).getTime();
			const value = i % 10 === 0 ? {} : { valueDate: start, valueDateEnd: i % 5 === 0 ? start + 2 * 86_400_000 : null, valueDateIncludeTime: i % 3 !== 0 };
			return [f.path, value];
		})
	);
	const dateOf = (entry: (typeof files)[number]) => fileDate(entry, 'due', property, (e) => values.get(e.path));
	const days = scopeDays(dayKey(new Date(2026, 5, 10).getTime()), '3day');

	describe(`calendar bucketing at ${n.toLocaleString('en')} entries`, () => {
		bench('by day (month and year scopes)', () => {
			bucketByDay(files, dateOf);
		}, { iterations: 20, warmupIterations: 3 });
		bench('timed, three days (time grid)', () => {
			bucketTimed(files, dateOf, days, cutoff);
		}, { iterations: 20, warmupIterations: 3 });
	});
}
