workspace "Shop backend" "Orders and payments" {
  model {
    web = person "Web app" ""
    pay = softwareSystem "Payments" "Card payments" {
      tags "External"
    }
    shop_backend_system = softwareSystem "Shop backend" {
      n_1st = container "Checkout \"v2\"\nbeta" "" "Service" {
        tags "Service"
      }
      db = container "Orders DB" "" "AWS RDS" {
        tags "Database" "AWS RDS"
      }
      events = container "Events" "" "Queue / topic" {
        tags "Queue / topic"
      }
      sessions = container "Sessions" "" "Cache" {
        tags "Cache"
      }
      files = container "Files" "" "Object storage" {
        tags "Object storage"
      }
    }
    web -> n_1st "POST /orders" "HTTP"
    n_1st -> db "Uses" "SQL"
    n_1st -> events "order.created" "Kafka"
    n_1st -> sessions "Uses" "Other"
    n_1st -> files "put" "Other"
    n_1st -> pay "Uses" "HTTP"
  }
  views {
    container shop_backend_system {
      include *
      autolayout lr
    }
    styles {
      element "Database" {
        shape cylinder
      }
      element "Queue / topic" {
        shape pipe
      }
      element "Person" {
        shape person
      }
      element "External" {
        background #999999
      }
    }
  }
}
