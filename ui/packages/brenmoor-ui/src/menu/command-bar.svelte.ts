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
