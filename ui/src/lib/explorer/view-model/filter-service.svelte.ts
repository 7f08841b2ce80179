// A pane's filter tree, scope and show-files switch.
import { getExtension } from 'brenmoor-ui';
import { isParentEntry, type FileEntry } from '../file-entry';
import {
	createFilterPredicate,
	emptyFilterGroup,
	flattenConditions,
	newFilterId,
	normaliseFilterGroup,
	type FilterConditionNode,
	type FilterFieldContext,
	type FilterGroup,
	type FilterLogic,
	type FilterNode,
	type FilterScope,
	type FilterSubGroupNode,
	type FilterValue
} from './filter-tree';
import { followingValues } from './following-values';
import { compareText, kindLabel } from './sorting';
import type { MetadataFields, PropertyDef, WorkspaceFields } from './workspace-fields';

export type FilterPropertyType =
	| 'text'
	| 'number'
	| 'date'
	| 'select'
	| 'status'
	| 'multi-select'
	| 'tags'
	| 'boolean'
	| 'rating'
	| 'array'
	| 'dynamic-enum';

export interface FilterPropertyDef {
	id: string;
	type: FilterPropertyType;
	label: string;
	icon?: string | null;
	options?: { id: string; value: string }[];
}

/** A metadata field as the filter menus see it. */
export interface MetadataFieldInfo {
	id: string;
	label: string;
	fieldType: string;
	providerName: string;
	/** A provider's own option list for a dynamic-enum field. */
	options?: { value: string; label?: string }[];
}

export interface FilterServiceHost {
	workspace(): WorkspaceFields;
	metadata(): MetadataFields;
	/** The pane's metadata columns whose field still exists. */
	metadataColumns(): MetadataFieldInfo[];
	/** Every field of every registered provider with a schema. */
	allMetadataFields(): MetadataFieldInfo[];
	requestViewValues(): void;
}

/** What a condition starts with for its property: "MB" for size, true for a boolean, 1 for a rating. */
export function newConditionDefaults(property: string, type: string): Pick<FilterConditionNode, 'value' | 'sizeUnit'> {
	const defaults: Pick<FilterConditionNode, 'value' | 'sizeUnit'> = {};
	if (property === 'size') defaults.sizeUnit = 'MB';
	if (type === 'boolean') defaults.value = true;
	else if (type === 'rating') defaults.value = 1;
	return defaults;
}

export interface FilterOperator {
	value: string;
	label: string;
}

const op = (value: string, label: string): FilterOperator => ({ value, label });
const EMPTINESS = [op('is_empty', 'is empty'), op('is_not_empty', 'is not empty')];
const OPERATORS: Record<string, FilterOperator[]> = {
	text: [
		op('contains', 'contains'),
		op('not_contains', 'does not contain'),
		op('equals', 'is'),
		op('not_equals', 'is not'),
		op('starts_with', 'starts with'),
		op('ends_with', 'ends with'),
		...EMPTINESS
	],
	number: [op('eq', '='), op('neq', '≠'), op('lt', '<'), op('gt', '>'), op('lte', '≤'), op('gte', '≥'), ...EMPTINESS],
	date: [
		op('is', 'is'),
		op('is_not', 'is not'),
		op('is_before', 'is before'),
		op('is_after', 'is after'),
		op('is_on_or_before', 'is on or before'),
		op('is_on_or_after', 'is on or after'),
		...EMPTINESS
	],
	choice: [op('is', 'is'), op('is_not', 'is not'), ...EMPTINESS],
	list: [op('contains', 'contains'), op('not_contains', 'does not contain'), ...EMPTINESS]
};
const OPERATOR_FAMILY: Record<string, string> = {
	number: 'number',
	rating: 'number',
	date: 'date',
	select: 'choice',
	status: 'choice',
	'dynamic-enum': 'choice',
	boolean: 'choice',
	'multi-select': 'list',
	tags: 'list',
	array: 'list'
};

export function getOperatorsForType(type: string): FilterOperator[] {
	return OPERATORS[OPERATOR_FAMILY[type] ?? 'text'];
}

export const getDefaultOperator = (type: string) => getOperatorsForType(type)[0].value;

const BUILT_IN_FILTERS: FilterPropertyDef[] = [
	{ id: 'name', type: 'text', label: 'Name' },
	{ id: 'extension', type: 'dynamic-enum', label: 'Extension' },
	{ id: 'type', type: 'dynamic-enum', label: 'Kind' },
	{ id: 'size', type: 'number', label: 'Size' },
	{ id: 'created', type: 'date', label: 'Created' },
	{ id: 'modified', type: 'date', label: 'Modified' }
];
const KEPT_METADATA_TYPES = new Set(['number', 'date', 'boolean', 'array', 'dynamic-enum']);

function metadataFilterType(fieldType: string): FilterPropertyType {
	return KEPT_METADATA_TYPES.has(fieldType) ? (fieldType as FilterPropertyType) : 'text';
}

function propertyFilterType(p: PropertyDef): FilterPropertyType | null {
	switch (p.type) {
		case 'relation':
			return null;
		case 'number':
		case 'time':
			return 'number';
		case 'date':
		case 'calendar':
			return 'date';
		case 'select':
		case 'status':
		case 'multi-select':
		case 'tags':
		case 'boolean':
		case 'rating':
			return p.type;
		case 'rollup':
			if (p.rollupOutputType === 'list') return null;
			return p.rollupOutputType === 'date' ? 'date' : 'number';
		case 'formula':
			switch (p.outputKind) {
				case 'number':
					return 'number';
				case 'date':
				case 'date-range':
					return 'date';
				case 'boolean':
					return 'boolean';
				case 'text':
					return 'text';
				default:
					return null;
			}
		default:
			return 'text';
	}
}

interface Candidate extends FilterPropertyDef {
	provider?: string;
}

function uniqueLabels(list: Candidate[]): FilterPropertyDef[] {
	const count = new Map<string, number>();
	for (const c of list) count.set(c.label, (count.get(c.label) ?? 0) + 1);
	const once = list.map((c) => {
		if ((count.get(c.label) ?? 0) < 2) return c;
		return { ...c, label: `${c.label} (${c.provider ?? c.id})` };
	});
	const taken = new Set<string>();
	return once.map(({ provider: _provider, ...c }) => {
		const label = taken.has(c.label) ? `${c.label} (${c.id})` : c.label;
		taken.add(label);
		return { ...c, label };
	});
}

function findGroup(nodes: FilterNode[], id: string): FilterSubGroupNode | undefined {
	for (const n of nodes) {
		if (n.type !== 'group') continue;
		if (n.id === id) return n;
		const inner = findGroup(n.children, id);
		if (inner) return inner;
	}
	return undefined;
}

function mapTree(nodes: FilterNode[], visit: (n: FilterNode) => FilterNode[]): FilterNode[] {
	return nodes.flatMap((n) => visit(n.type === 'group' ? { ...n, children: mapTree(n.children, visit) } : n));
}

export class FilterService {
	#root = $state<FilterGroup>(emptyFilterGroup());
	#scope = $state<FilterScope>('current');
	#showFiles = $state(true);
	#keptEmpty = new Set<string>();
	#host: FilterServiceHost;

	constructor(host: FilterServiceHost) {
		this.#host = host;
	}

	get filterGroup(): FilterGroup {
		return this.#root;
	}

	set filterGroup(stored: unknown) {
		this.#keptEmpty.clear();
		this.#change(normaliseFilterGroup(stored));
	}

	get conditions(): FilterConditionNode[] {
		return flattenConditions(this.#root.children);
	}

	get logic(): FilterLogic {
		return this.#root.logic;
	}

	get hasConditions(): boolean {
		return this.conditions.length > 0;
	}

	get isActive(): boolean {
		return this.hasConditions;
	}

	get filterScope(): FilterScope {
		return this.#scope;
	}

	set filterScope(scope: string) {
		this.#scope = scope === 'flatten' ? 'flatten' : 'current';
		this.#host.requestViewValues();
	}

	get showFiles(): boolean {
		return this.#showFiles;
	}

	set showFiles(show: boolean) {
		this.#showFiles = show;
	}

	setLogic(groupId: string | null, logic: FilterLogic): void {
		if (groupId === null) {
			this.#change({ ...this.#root, logic });
			return;
		}
		this.#change({
			...this.#root,
			children: mapTree(this.#root.children, (n) => [n.type === 'group' && n.id === groupId ? { ...n, logic } : n])
		});
	}

	addCondition(property: string, operator = 'contains', value?: FilterValue, parentId: string | null = null): string {
		const type = this.getPropertyType(property);
		const node: FilterConditionNode = {
			type: 'condition',
			id: newFilterId(),
			property,
			operator: operator === 'contains' && type !== 'text' ? getDefaultOperator(type) : operator
		};
		const defaults = newConditionDefaults(property, type);
		if (value !== undefined) node.value = value;
		else if (defaults.value !== undefined) node.value = defaults.value;
		if (defaults.sizeUnit) node.sizeUnit = defaults.sizeUnit;
		this.#append(parentId, node);
		return node.id;
	}

	addSubGroup(parentId: string | null = null, logic: FilterLogic = 'or'): string {
		const group: FilterSubGroupNode = { type: 'group', id: newFilterId(), logic, children: [] };
		// Kept while it has no condition yet.
		this.#keptEmpty.add(group.id);
		this.#append(parentId, group);
		const first = this.getAvailableProperties(false)[0];
		if (first) {
			this.addCondition(first.id, getDefaultOperator(first.type), undefined, group.id);
			this.#keptEmpty.delete(group.id);
		}
		return group.id;
	}

	ungroup(subGroupId: string): void {
		this.#change({
			...this.#root,
			children: mapTree(this.#root.children, (n) => (n.type === 'group' && n.id === subGroupId ? n.children : [n]))
		});
	}

	removeCondition(id: string): void {
		const without = mapTree(this.#root.children, (n) => (n.type === 'condition' && n.id === id ? [] : [n]));
		this.#change({ ...this.#root, children: this.#pruned(without, true) });
	}

	updateCondition(id: string, changes: Partial<Omit<FilterConditionNode, 'type' | 'id'>>): void {
		this.#change({
			...this.#root,
			children: mapTree(this.#root.children, (n) => [n.type === 'condition' && n.id === id ? { ...n, ...changes } : n])
		});
	}

	clearConditions(): void {
		this.#change({ logic: this.#root.logic, children: [] });
	}

	pruneEphemeralGroups(): void {
		this.#keptEmpty.clear();
		this.#change({ ...this.#root, children: this.#pruned(this.#root.children, false) });
	}

	clear(): void {
		this.#scope = 'current';
		this.#change(emptyFilterGroup());
	}

	getAvailableProperties(allMetadata: boolean): FilterPropertyDef[] {
		const list: Candidate[] = BUILT_IN_FILTERS.map((f) => ({ ...f }));
		const seen = new Set(list.map((f) => f.id));
		const addMeta = (m: MetadataFieldInfo) => {
			if (seen.has(m.id)) return;
			seen.add(m.id);
			list.push({ id: m.id, type: metadataFilterType(m.fieldType), label: m.label, provider: m.providerName });
		};
		this.#host.metadataColumns().forEach(addMeta);
		if (allMetadata) this.#host.allMetadataFields().forEach(addMeta);
		const workspace = this.#host.workspace();
		if (workspace.isInWorkspace) {
			for (const p of workspace.properties) {
				const type = propertyFilterType(p);
				if (!type || seen.has(p.id)) continue;
				seen.add(p.id);
				const def: Candidate = { id: p.id, type, label: p.name, icon: p.icon };
				if (p.options) def.options = p.options.map((o) => ({ id: o.id, value: o.value }));
				list.push(def);
			}
		}
		return uniqueLabels(list);
	}

	getPropertyType(id: string): FilterPropertyType {
		return this.getAvailableProperties(true).find((p) => p.id === id)?.type ?? 'text';
	}

	getOperatorsForType(type: string): FilterOperator[] {
		return getOperatorsForType(type);
	}

	getDefaultOperator(type: string): string {
		return getDefaultOperator(type);
	}

	createPredicate(visible: (entry: FileEntry) => boolean): (entry: FileEntry) => boolean {
		return createFilterPredicate({
			root: this.#root,
			scope: this.#scope,
			showFiles: this.#showFiles,
			visible,
			context: this.#fieldContext()
		});
	}

	/** The value options of an enumeration field, from the pane's shallow listing. */
	getDynamicFilterOptions(listing: readonly FileEntry[], propertyId: string): { value: string; label: string }[] {
		const byCodeUnit = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);
		const distinct = (values: string[]) => [...new Set(values)];
		if (propertyId === 'extension') {
			const exts = listing.filter((e) => !e.is_dir && !isParentEntry(e)).map((e) => getExtension(e.name)).filter((x) => x !== '');
			return distinct(exts).sort(byCodeUnit).map((v) => ({ value: v, label: v }));
		}
		if (propertyId === 'type') {
			const kinds = listing.filter((e) => !isParentEntry(e)).map(kindLabel);
			return distinct(kinds).sort(byCodeUnit).map((v) => ({ value: v, label: v }));
		}
		const field = this.#host.allMetadataFields().find((m) => m.id === propertyId);
		if (!field || field.fieldType !== 'dynamic-enum') return [];
		if (field.options && field.options.length > 0) {
			return field.options.map((o) => ({ value: o.value, label: o.label ?? o.value }));
		}
		const metadata = this.#host.metadata();
		const found: string[] = [];
		for (const entry of listing) {
			if (entry.is_dir || isParentEntry(entry)) continue;
			const v = metadata.readyValue(entry, propertyId)?.value;
			for (const item of Array.isArray(v) ? v : [v]) {
				if (item === undefined || item === null) continue;
				const text = String(item);
				if (text.trim() !== '') found.push(text);
			}
		}
		return distinct(found).sort(compareText).map((v) => ({ value: v, label: v }));
	}

	#fieldContext(): FilterFieldContext {
		const fields = new Map(this.#host.allMetadataFields().map((m) => [m.id, m.fieldType]));
		for (const m of this.#host.metadataColumns()) fields.set(m.id, m.fieldType);
		// The filter reads every listed file's value of its properties: it follows their revisions.
		const { workspace } = followingValues(
			this.#host.workspace(),
			this.conditions.map((c) => c.property)
		);
		return { workspace, metadata: this.#host.metadata(), metadataFieldType: (id) => fields.get(id) };
	}

	#append(parentId: string | null, node: FilterNode) {
		if (parentId === null) {
			this.#change({ ...this.#root, children: [...this.#root.children, node] });
			return;
		}
		if (!findGroup(this.#root.children, parentId)) return;
		this.#change({
			...this.#root,
			children: mapTree(this.#root.children, (n) => [n.type === 'group' && n.id === parentId ? { ...n, children: [...n.children, node] } : n])
		});
	}

	#pruned(nodes: FilterNode[], keepMarked: boolean): FilterNode[] {
		return nodes.flatMap((n): FilterNode[] => {
			if (n.type !== 'group') return [n];
			const children = this.#pruned(n.children, keepMarked);
			if (children.length === 0 && !(keepMarked && this.#keptEmpty.has(n.id))) return [];
			return [{ ...n, children }];
		});
	}

	#change(next: FilterGroup) {
		this.#root = next;
		this.#host.requestViewValues();
	}
}
