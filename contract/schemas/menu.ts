import * as v from 'valibot'
import { count, figure, id, money } from './parts.ts'

export const MenuCategorySchema = v.object({ id, name: v.string(), sort: figure })

export const ModifierOptionSchema = v.object({
  id,
  name: v.string(),
  /** Surcharge per pick; absent counts as 0. */
  price: v.optional(money),
  stopped: v.optional(v.boolean()),
})

export const ModifierGroupSchema = v.object({
  id,
  name: v.string(),
  /** Absent counts as 0. */
  min: v.optional(count),
  /** 1 makes a single choice; 0 or absent means no limit. */
  max: v.optional(count),
  required: v.optional(v.boolean()),
  options: v.array(ModifierOptionSchema),
})

export const MenuItemSchema = v.object({
  id,
  name: v.string(),
  categoryId: v.string(),
  /** Absent counts as 0. */
  price: v.optional(money),
  /** Picture address; empty or absent means none. */
  image: v.optional(v.string()),
  /** On the stop list: shown, cannot be ordered. */
  stopped: v.optional(v.boolean()),
  /** Exactly false hides the item; absent counts as available. */
  available: v.optional(v.boolean()),
  sort: figure,
  /** In display order; absent means none. */
  groups: v.optional(v.array(ModifierGroupSchema)),
})

/** Answer of GET /api/menu. */
export const MenuSchema = v.object({
  /** Absent counts as empty. */
  categories: v.optional(v.array(MenuCategorySchema)),
  /** Absent counts as empty. */
  items: v.optional(v.array(MenuItemSchema)),
})
