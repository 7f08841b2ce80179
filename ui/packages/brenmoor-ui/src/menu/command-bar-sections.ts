// The command bar's lists: its rows by category, filtered by the query, with the recent commands first.
import { isSubgroup, type CommandBarCommand, type CommandBarEntry, type CommandBarSubgroup } from './command-bar.svelte';

export interface CommandBarSection {
	category: string;
	rows: CommandBarEntry[];
}

const matches = (entry: CommandBarEntry, q: string) =>
	[entry.label, entry.description ?? '', entry.category ?? ''].some((t) => t.toLowerCase().includes(q));

function groupByCategory(entries: CommandBarEntry[]): CommandBarSection[] {
	const map = new Map<string, CommandBarEntry[]>();
	for (const entry of entries) {
		const category = entry.category || 'Other';
		if (!map.has(category)) map.set(category, []);
		map.get(category)!.push(entry);
	}
	const collator = new Intl.Collator();
	return [...map.keys()]
		.sort((a, b) => (a === 'Other' ? 1 : b === 'Other' ? -1 : collator.compare(a, b)))
		.map((category) => ({ category, rows: map.get(category)! }));
}

export function mainListSections(
	commands: CommandBarCommand[],
	subgroups: CommandBarSubgroup[],
	recentIds: string[],
	query: string
): CommandBarSection[] {
	const q = query.trim().toLowerCase();
	const entries: CommandBarEntry[] = [...commands, ...subgroups].filter(
		(e) => !q || matches(e, q) || (isSubgroup(e) && !!e.items?.some((c) => matches(c, q)))
	);
	const sections = groupByCategory(entries);
	if (q) return sections;
	const byId = new Map(commands.map((c) => [c.id, c]));
	const recent = recentIds.map((id) => byId.get(id)).filter((c): c is CommandBarCommand => !!c).slice(0, 5);
	return recent.length ? [{ category: 'Recent', rows: recent }, ...sections] : sections;
}

export function subgroupSections(subgroup: CommandBarSubgroup, query: string): CommandBarSection[] {
	const q = query.trim().toLowerCase();
	return groupByCategory((subgroup.items ?? []).filter((c) => !q || matches(c, q)));
}

export const flattenSections = (sections: CommandBarSection[]) => sections.flatMap((s) => s.rows);
