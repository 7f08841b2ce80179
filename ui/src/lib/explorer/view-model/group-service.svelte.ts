// A pane's grouping: the group-by field, its direction and the collapsed groups.
import { SvelteSet } from 'svelte/reactivity';
import type { FileEntry } from '../file-entry';
import { followingValues } from './following-values';
import { fileGrouper, groupFiles, type FileGrouper, type FileGroupData } from './grouping';
import type { SortOrder } from './sorting';
import type { PropertyDef, PropertyOption, WorkspaceFields } from './workspace-fields';

export interface GroupableField {
	id: string;
	label: string;
	icon?: string | null;
	options?: PropertyOption[];
}

export interface GroupServiceHost {
	workspace(): WorkspaceFields;
	/** Writes the active saved view's automatic state. */
	saveAutomaticState(): void;
	requestViewValues(): void;
}

const BUILT_IN_GROUPS: GroupableField[] = [
	{ id: 'extension', label: 'Extension' },
	{ id: 'type', label: 'Kind' },
	{ id: 'created', label: 'Created' },
	{ id: 'modified', label: 'Modified' }
];
const GROUPABLE_TYPES = new Set(['select', 'status', 'multi-select', 'tags', 'date', 'calendar', 'boolean', 'rating']);
const GROUPABLE_FORMULA_OUTPUTS = new Set(['text', 'number', 'date', 'date-range', 'boolean']);

export function isGroupableProperty(property: PropertyDef): boolean {
	if (GROUPABLE_TYPES.has(property.type)) return true;
	return property.type === 'formula' && GROUPABLE_FORMULA_OUTPUTS.has(property.outputKind ?? '');
}

export class GroupService {
	#groupBy = $state<string | null>(null);
	#direction = $state<SortOrder>('asc');
	#collapsed = new SvelteSet<string>();
	#host: GroupServiceHost;

	constructor(host: GroupServiceHost) {
		this.#host = host;
	}

	get groupBy(): string | null {
		return this.#groupBy;
	}

	set groupBy(field: string | null) {
		this.#groupBy = field;
		this.#collapsed.clear();
		this.#host.saveAutomaticState();
		this.#host.requestViewValues();
	}

	get direction(): SortOrder {
		return this.#direction;
	}

	set direction(direction: SortOrder) {
		this.#direction = direction;
		this.#collapsed.clear();
	}

	get isActive(): boolean {
		return this.#groupBy !== null;
	}

	get collapsedGroups(): string[] {
		return [...this.#collapsed];
	}

	set collapsedGroups(ids: string[]) {
		this.#replaceCollapsed(ids);
		this.#host.saveAutomaticState();
	}

	isCollapsed(id: string): boolean {
		return this.#collapsed.has(id);
	}

	toggleCollapsed(id: string): void {
		if (this.#collapsed.has(id)) this.#collapsed.delete(id);
		else this.#collapsed.add(id);
		this.#host.saveAutomaticState();
	}

	expandAll(): void {
		this.#collapsed.clear();
		this.#host.saveAutomaticState();
	}

	collapseAll(ids: string[]): void {
		this.#replaceCollapsed(ids);
		this.#host.saveAutomaticState();
	}

	getAvailableProperties(): GroupableField[] {
		const workspace = this.#host.workspace();
		if (!workspace.isInWorkspace) return [...BUILT_IN_GROUPS];
		const fromWorkspace = workspace.properties
			.filter(isGroupableProperty)
			.map((p) => ({ id: p.id, label: p.name, icon: p.icon, options: p.options }));
		return [...BUILT_IN_GROUPS, ...fromWorkspace];
	}

	groupFiles(files: readonly FileEntry[], now = new Date()): FileGroupData[] {
		const field = this.#groupBy;
		// Grouping reads every listed file's value of the field: it follows the field's revision.
		const { workspace } = followingValues(this.#host.workspace(), field ? [field] : []);
		return groupFiles(files, field, this.#direction, workspace, now);
	}

	/**
	 * A grouper by the field, for entries given one at a time; it follows the field's values
	 * revision as `groupFiles` does. Null without a field, or for a field whose values have no
	 * revision to follow (a grouping made in pieces would miss their changes).
	 */
	grouper(now = new Date()): FileGrouper | null {
		const field = this.#groupBy;
		if (!field) return null;
		const followed = followingValues(this.#host.workspace(), [field]);
		if (!BUILT_IN_GROUPS.some((g) => g.id === field) && !followed.loading) return null;
		return fileGrouper(field, this.#direction, followed.workspace, now);
	}

	/** Back to no grouping; nothing is saved. */
	clear(): void {
		this.#groupBy = null;
		this.#collapsed.clear();
	}

	#replaceCollapsed(ids: string[]) {
		this.#collapsed.clear();
		for (const id of ids) this.#collapsed.add(id);
	}
}
