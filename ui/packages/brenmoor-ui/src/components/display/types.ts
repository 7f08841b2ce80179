import type { ComponentProps } from 'svelte';
import type Button from '../buttons/Button.svelte';
import type { OptionColorName } from '../../theme/tokens';

export type BadgeColor = OptionColorName;
export type BadgeSize = 'sm' | 'md' | 'lg';

export interface CollapsibleExtraButton {
	button: ComponentProps<typeof Button>;
	showWhenCollapsed?: boolean;
}
