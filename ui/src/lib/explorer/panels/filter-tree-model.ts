// What the filter tree editor calls of a filter service; the pane's and the search's both answer it.
import type { FilterOperator } from '../view-model/filter-service.svelte';
import type { FilterConditionNode, FilterLogic } from '../view-model/filter-tree';

export interface FilterTreeModel {
	setLogic(groupId: string | null, logic: FilterLogic): void;
	addCondition(property: string, operator?: string, value?: undefined, parentId?: string | null): string;
	addSubGroup(parentId?: string | null): string;
	ungroup(id: string): void;
	removeCondition(id: string): void;
	updateCondition(id: string, changes: Partial<Omit<FilterConditionNode, 'type' | 'id'>>): void;
	clearConditions(): void;
	getOperatorsForType(type: string): FilterOperator[];
	getDefaultOperator(type: string): string;
}

