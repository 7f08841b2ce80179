import type { HTMLButtonAttributes } from 'svelte/elements';
import type { TooltipPlacement } from '../../overlay/position';

export type ButtonVariant = 'primary' | 'secondary' | 'outline' | 'danger' | 'ghost' | 'link';
export type ButtonSize = 'xs' | 'sm' | 'md' | 'lg';

export type ButtonGroupItem = Omit<HTMLButtonAttributes, 'class' | 'title' | 'type' | 'onclick' | 'children'> & {
	id?: string;
	label: string;
	icon?: string;
	iconOnly?: boolean;
	active?: boolean;
	disabled?: boolean;
	loading?: boolean;
	title?: string;
	type?: 'button' | 'submit' | 'reset';
	onclick?: (event: MouseEvent) => void;
	class?: string;
	'aria-label'?: string;
};

export interface TooltipPlacementProp {
	tooltipPlacement?: TooltipPlacement;
}
