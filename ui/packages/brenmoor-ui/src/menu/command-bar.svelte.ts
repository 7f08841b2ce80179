import type { Snippet } from 'svelte';
import { holdKeysForField } from '../utils/type-ahead';

export interface CommandBarCommand {
	id: string;
	label: string;
	description?: string;
	category?: string;
	icon?: string;
	shortcut?: string;
}

export interface CommandBarContentArgs {
	query: string;
	subgroupId: string;
	back: () => void;
	close: () => void;
}

export interface CommandBarSubgroup {
	id: string;
	label: string;
	description?: string;
	category?: string;
	icon?: string;
	items?: CommandBarCommand[];
	content?: Snippet<[CommandBarContentArgs]>;
}

export interface CommandBarConfig {
	onExecute: (command: CommandBarCommand) => void | Promise<void>;
	onTrackRecent?: (id: string) => void | Promise<void>;
}

export type CommandBarEntry = CommandBarCommand | CommandBarSubgroup;

export const isSubgroup = (entry: CommandBarEntry): entry is CommandBarSubgroup =>
	'items' in entry || 'content' in entry;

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

export class CommandBarState {
	isOpen = $state(false);
	#query = $state('');
	selectedIndex = $state(0);
	subgroupId = $state<string | null>(null);
	config: CommandBarConfig | null = null;

	get query(): string {
		return this.#query;
	}

	set query(value: string) {
		this.#query = value;
		this.selectedIndex = 0;
	}

	configure(config: CommandBarConfig): void {
		this.config = config;
	}

	open(): void {
		holdKeysForField();
		this.query = '';
		this.subgroupId = null;
		this.isOpen = true;
	}

	close(): void {
		this.query = '';
		this.subgroupId = null;
		this.isOpen = false;
	}

	toggle(): void {
		if (this.isOpen) this.close();
		else this.open();
	}

	enterSubgroup(id: string): void {
		this.subgroupId = id;
		this.query = '';
	}

	leaveSubgroup(): void {
		this.subgroupId = null;
		this.query = '';
	}

	selectPrevious(count: number): void {
		if (count > 0) this.selectedIndex = (this.selectedIndex - 1 + count) % count;
	}

	selectNext(count: number): void {
		if (count > 0) this.selectedIndex = (this.selectedIndex + 1) % count;
	}

	async execute(command: CommandBarCommand): Promise<void> {
		const config = this.config;
		if (config?.onTrackRecent) await config.onTrackRecent(command.id);
		await config?.onExecute(command);
		this.close();
	}

	/** Runs or opens the selected row of the given list. */
	async executeSelected(rows?: CommandBarEntry[]): Promise<void> {
		const entry = rows?.[this.selectedIndex];
		if (!entry) return;
		if (isSubgroup(entry)) this.enterSubgroup(entry.id);
		else await this.execute(entry);
	}
}

let pageState: CommandBarState | null = null;

export function getCommandBarState(): CommandBarState {
	pageState ??= new CommandBarState();
	return pageState;
}
